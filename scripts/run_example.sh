#!/usr/bin/env bash
# The main job: builds the modules and runs the worked example through the
# stand-in host and, when octave-cli is present, through Octave; then checks
# that the two hosts agree bit for bit. Writes its files to out/.
# Usage: scripts/run_example.sh [OUTDIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
out=${1:-$root/out}
jobs=$(nproc 2>/dev/null || echo 2)

echo "==> building in $build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$jobs" >/dev/null

echo "==> worked example through the stand-in host"
mkdir -p "$out"
"$build/example/worked_example" "$out"

if command -v octave-cli >/dev/null 2>&1 && [ -d "$build/octave" ]; then
  echo "==> worked example through Octave"
  octave-cli --no-gui --norc --quiet --no-window-system --eval \
    "addpath('$build/octave'); addpath('$root/example'); worked_example('$out/inputs.bin', '$out/octave_results.bin');"
  echo "==> comparing the two hosts"
  "$build/example/worked_example" --compare "$out/standin_results.bin" "$out/octave_results.bin"
else
  echo "note: octave-cli not found; the Octave run is skipped"
fi
