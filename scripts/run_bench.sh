#!/usr/bin/env bash
# Installs what is missing (scripts/install_deps.sh bench: Google Benchmark;
# example: Octave), builds the benchmarks (Release) and runs both: the C++ benchmark of every
# computation beside memcpy and a read-only stream, then each module in Octave
# against the vectorised Octave code a user would write.
# The build is the CMake preset bench (CMakePresets.json), in build-bench/.
# Usage: scripts/run_bench.sh [extra Google Benchmark flags]
# Environment: MEXKIT_JOBS, the job cap (default: the number of cores; the
# build uses at most 4, as the machines that run this are shared).
set -euo pipefail
source "$(dirname "$0")/lib.sh"
mexkit_help "$@"
root=$MEXKIT_ROOT
build=$root/build-bench
jobs=$(mexkit_jobs 4)

bash "$root/scripts/install_deps.sh" bench example

step "building benchmarks in $build"
cmake -S "$root" --preset bench >/dev/null
cmake --build "$build" -j "$jobs"

step "C++ benchmark (single thread)"
"$build/bench/mexkit_bench" --benchmark_min_time=0.5 "$@"

first=$(mexkit_module_names | head -n 1)
if [ ! -f "$build/octave/$first.mex" ]; then
  echo "run_bench: the Octave benchmark needs the Octave plug-ins in $build/octave" \
       "(Debian: octave liboctave-dev, which install_deps.sh example installs)" >&2
  exit 1
fi
step "Octave benchmark"
mexkit_octave -p "$build/octave" -p "$root/bench/octave" "run_octave_bench();"
