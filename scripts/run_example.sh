#!/usr/bin/env bash
# The main job: installs what is missing (scripts/install_deps.sh example),
# builds the modules and the worked example (no tests, so no GoogleTest) in
# build-example/, runs the example through the stand-in host and through
# Octave, checks that the two hosts agree bit for bit, saves the example's
# figure as a PNG (no display needed), then runs the chain over a batch of
# pictures serially and on parallel workers. Writes its files to OUTDIR.
set -euo pipefail

usage() {
  cat <<'EOF_USAGE'
usage: scripts/run_example.sh [OUTDIR]
Builds the six modules and the worked example in build-example/, runs the
example through the stand-in host (the project's own small MEX host) and
through Octave, checks that both give the same bits, saves the figure as
OUTDIR/worked_example.png and runs the batch of 48 pictures serially and on
parallel workers. OUTDIR defaults to out/ in the checkout.
Environment:
  MEXKIT_JOBS  build jobs and batch workers (default: the number of cores)
Installs missing Debian packages first (scripts/install_deps.sh example).
EOF_USAGE
}
case "${1:-}" in
  -h|--help) usage; exit 0 ;;
  -*) echo "run_example: unknown option '$1'" >&2; usage >&2; exit 2 ;;
esac
if [ $# -gt 1 ]; then
  echo "run_example: expected at most one argument (OUTDIR), got $#" >&2; usage >&2; exit 2
fi

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-example
out=${1:-$root/out}
jobs=${MEXKIT_JOBS:-$(nproc 2>/dev/null || echo 2)}
if ! [[ "$jobs" =~ ^[1-9][0-9]*$ ]]; then
  echo "run_example: MEXKIT_JOBS is '$jobs'; expected a positive whole number" >&2
  exit 2
fi

bash "$root/scripts/install_deps.sh" example

echo "==> building in $build ($jobs jobs)"
mkdir -p "$build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DMEXKIT_TESTS=OFF \
      -DMEXKIT_OCTAVE=ON >"$build/configure.log" 2>&1 ||
  { cat "$build/configure.log" >&2; echo "run_example: configuring $build failed (above)" >&2; exit 1; }
cmake --build "$build" -j "$jobs" >"$build/build.log" 2>&1 ||
  { tail -n 40 "$build/build.log" >&2
    echo "run_example: building $build failed (above; whole log in $build/build.log)" >&2; exit 1; }

if ! command -v octave-cli >/dev/null 2>&1 || [ ! -f "$build/octave/pyramidReduce.mex" ]; then
  echo "run_example: the Octave half needs octave-cli and the Octave plug-ins in $build/octave" \
       "(Debian: octave liboctave-dev gnuplot-nox fonts-freefont-otf); expected scripts/install_deps.sh to have installed them" >&2
  exit 1
fi

echo "==> worked example through the stand-in host"
mkdir -p "$out"
"$build/example/worked_example" "$out"

# Folders reach Octave through the environment, not pasted into its code, so
# that any folder name (quotes included) stays a folder name.
export MEXKIT_EXAMPLE_MODULES=$build/octave MEXKIT_EXAMPLE_CODE=$root/example MEXKIT_EXAMPLE_OUT=$out
octave_run() {
  octave-cli --no-history --no-gui --norc --quiet --no-window-system --eval \
    "addpath(getenv('MEXKIT_EXAMPLE_MODULES')); addpath(getenv('MEXKIT_EXAMPLE_CODE')); $1"
}

# The figure is drawn without a display by gnuplot (gnuplot-nox) into an
# invisible figure and printed with its cairo PNG terminal.
echo "==> worked example through Octave, figure to $out/worked_example.png"
octave_run "warning('off', 'Octave:gnuplot-graphics'); graphics_toolkit('gnuplot'); out = getenv('MEXKIT_EXAMPLE_OUT'); worked_example(fullfile(out, 'inputs.bin'), fullfile(out, 'octave_results.bin'), 'Figure', fullfile(out, 'worked_example.png'));"

echo "==> comparing the two hosts"
"$build/example/worked_example" --compare "$out/standin_results.bin" "$out/octave_results.bin"

echo "==> batch: the chain over 48 pictures, serially and on $jobs parallel workers"
octave_run "worked_example_batch(48, $jobs);"
