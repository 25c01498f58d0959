#!/usr/bin/env bash
# The main job: installs what is missing (scripts/install_deps.sh example),
# builds the modules and the worked example (no tests, so no GoogleTest) in
# build-example/, runs the example through the stand-in host and through
# Octave, checks that the two hosts agree bit for bit, then runs the chain
# over a batch of pictures serially and on parallel workers. Writes its files
# to out/.
# Usage: scripts/run_example.sh [OUTDIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-example
out=${1:-$root/out}
jobs=$(nproc 2>/dev/null || echo 2)

bash "$root/scripts/install_deps.sh" example

echo "==> building in $build"
mkdir -p "$build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DMEXKIT_TESTS=OFF \
      -DMEXKIT_OCTAVE=ON -DMEXKIT_EXAMPLE_PNG=ON >"$build/configure.log" 2>&1 ||
  { cat "$build/configure.log" >&2; echo "run_example: configuring $build failed (above)" >&2; exit 1; }
cmake --build "$build" -j "$jobs" >"$build/build.log" 2>&1 ||
  { tail -n 40 "$build/build.log" >&2
    echo "run_example: building $build failed (above; whole log in $build/build.log)" >&2; exit 1; }

if ! command -v octave-cli >/dev/null 2>&1 || [ ! -f "$build/octave/pyramidReduce.mex" ]; then
  echo "run_example: the Octave half needs octave-cli and the Octave plug-ins in $build/octave" \
       "(Debian: octave liboctave-dev); expected scripts/install_deps.sh to have installed them" >&2
  exit 1
fi

echo "==> worked example through the stand-in host"
mkdir -p "$out"
"$build/example/worked_example" "$out"

# Folders reach Octave through the environment, not pasted into its code, so
# that any folder name (quotes included) stays a folder name.
export MEXKIT_EXAMPLE_MODULES=$build/octave MEXKIT_EXAMPLE_CODE=$root/example MEXKIT_EXAMPLE_OUT=$out
octave_run() {
  octave-cli --no-gui --norc --quiet --no-window-system --eval \
    "addpath(getenv('MEXKIT_EXAMPLE_MODULES')); addpath(getenv('MEXKIT_EXAMPLE_CODE')); $1"
}

echo "==> worked example through Octave"
octave_run "out = getenv('MEXKIT_EXAMPLE_OUT'); worked_example(fullfile(out, 'inputs.bin'), fullfile(out, 'octave_results.bin'));"

echo "==> comparing the two hosts"
"$build/example/worked_example" --compare "$out/standin_results.bin" "$out/octave_results.bin"

echo "==> batch: the chain over 48 pictures, serially and on parallel workers"
octave_run "worked_example_batch();"
