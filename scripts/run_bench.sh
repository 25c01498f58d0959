#!/usr/bin/env bash
# Builds the benchmarks (Release) and runs both: the C++ benchmark of every
# computation beside memcpy and a read-only stream, then, when octave-cli is
# present, each module against the vectorised Octave code a user would write.
# Usage: scripts/run_bench.sh [extra Google Benchmark flags]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench
# At most four build jobs: the machines that run this are shared.
jobs=$(nproc 2>/dev/null || echo 2)
if [ "$jobs" -gt 4 ]; then jobs=4; fi

echo "==> building benchmarks in $build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DMEXKIT_BENCH=ON -DMEXKIT_TESTS=OFF >/dev/null
cmake --build "$build" -j "$jobs"

echo "==> C++ benchmark (single thread)"
"$build/bench/mexkit_bench" --benchmark_min_time=0.5 "$@"

if command -v octave-cli >/dev/null 2>&1 && [ -d "$build/octave" ]; then
  echo "==> Octave benchmark"
  octave-cli --no-gui --norc --quiet --no-window-system --eval \
    "addpath('$build/octave'); addpath('$root/bench/octave'); run_octave_bench();"
fi
