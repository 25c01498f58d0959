#!/usr/bin/env bash
# Installs what is missing (scripts/install_deps.sh bench: Google Benchmark;
# example: Octave), builds the benchmarks (Release) and runs both: the C++ benchmark of every
# computation beside memcpy and a read-only stream, then each module in Octave
# against the vectorised Octave code a user would write.
# Usage: scripts/run_bench.sh [extra Google Benchmark flags]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench
# At most four build jobs: the machines that run this are shared.
jobs=$(nproc 2>/dev/null || echo 2)
if [ "$jobs" -gt 4 ]; then jobs=4; fi

bash "$root/scripts/install_deps.sh" bench example

echo "==> building benchmarks in $build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DMEXKIT_BENCH=ON -DMEXKIT_TESTS=OFF >/dev/null
cmake --build "$build" -j "$jobs"

echo "==> C++ benchmark (single thread)"
"$build/bench/mexkit_bench" --benchmark_min_time=0.5 "$@"

if [ ! -f "$build/octave/pyramidReduce.mex" ]; then
  echo "run_bench: the Octave benchmark needs the Octave plug-ins in $build/octave" \
       "(Debian: octave liboctave-dev, which install_deps.sh example installs)" >&2
  exit 1
fi
echo "==> Octave benchmark"
MEXKIT_BENCH_MODULES=$build/octave MEXKIT_BENCH_CODE=$root/bench/octave \
  octave-cli --no-gui --norc --quiet --no-window-system --eval \
  "addpath(getenv('MEXKIT_BENCH_MODULES')); addpath(getenv('MEXKIT_BENCH_CODE')); run_octave_bench();"
