#!/usr/bin/env bash
# usage: scripts/run_example.sh [OUTDIR]
#
# Builds the six modules and the worked example in build-example/ (the
# "example" preset: no tests, so no GoogleTest), runs the example through the
# stand-in host (the project's own small MEX host) and through Octave, checks
# that both give the same bits, saves the figure as OUTDIR/worked_example.png
# (no display needed), and runs the batch of 48 pictures serially and on
# parallel workers. OUTDIR defaults to out/ in the checkout.
#
# Environment:
#   MEXKIT_JOBS  build jobs and batch workers (default: the number of cores)
#
# Installs missing Debian packages first (scripts/install_deps.sh example).
set -euo pipefail
source "$(dirname "$0")/lib.sh"
mexkit_help "$@"
case "${1:-}" in
  -*) echo "run_example: unknown option '$1'; expected OUTDIR or --help" >&2; exit 2 ;;
esac
if [ $# -gt 1 ]; then
  echo "run_example: expected at most one argument (OUTDIR), got $#" >&2; exit 2
fi

root=$MEXKIT_ROOT
build=$root/build-example
out=${1:-$root/out}
jobs=$(mexkit_jobs)

bash "$root/scripts/install_deps.sh" example

step "building in $build ($jobs jobs)"
mkdir -p "$build"
cmake --preset example -S "$root" -B "$build" >"$build/configure.log" 2>&1 ||
  { cat "$build/configure.log" >&2; echo "run_example: configuring $build failed (above)" >&2; exit 1; }
cmake --build "$build" -j "$jobs" >"$build/build.log" 2>&1 ||
  { tail -n 40 "$build/build.log" >&2
    echo "run_example: building $build failed (above; whole log in $build/build.log)" >&2; exit 1; }

first=$(mexkit_module_names | head -n 1)
if ! command -v octave-cli >/dev/null 2>&1 || [ ! -f "$build/octave/$first.mex" ]; then
  echo "run_example: the Octave half needs octave-cli and the Octave plug-ins in $build/octave" \
       "(Debian: octave octave-dev gnuplot-nox fonts-freefont-otf); expected scripts/install_deps.sh to have installed them" >&2
  exit 1
fi

step "worked example through the stand-in host"
mkdir -p "$out"
"$build/example/worked_example" "$out"

# The figure is drawn without a display by gnuplot (gnuplot-nox) into an
# invisible figure and printed with its cairo PNG terminal.
export MEXKIT_EXAMPLE_OUT=$out
step "worked example through Octave, figure to $out/worked_example.png"
mexkit_octave -p "$build/octave" -p "$root/example" \
  "warning('off', 'Octave:gnuplot-graphics'); graphics_toolkit('gnuplot'); out = getenv('MEXKIT_EXAMPLE_OUT'); worked_example(fullfile(out, 'inputs.bin'), fullfile(out, 'octave_results.bin'), 'Figure', fullfile(out, 'worked_example.png'));"

step "comparing the two hosts"
"$build/example/worked_example" --compare "$out/standin_results.bin" "$out/octave_results.bin"

step "batch: the chain over 48 pictures, serially and on $jobs parallel workers"
mexkit_octave -p "$build/octave" -p "$root/example" "worked_example_batch(48, $jobs);"
