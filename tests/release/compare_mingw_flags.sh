#!/usr/bin/env bash
# The MinGW-w64 flags that build_modules gives MATLAB's mex (its MATLAB
# branch run in Octave against the stand-in of mex, tests/mex_standin) and
# those the Windows archive's pairwiseWeights.mexw64 was built with (the
# MinGW-w64 build's compile command and link line), side by side and diffed:
# both come from cmake/exact_flags.txt, so the diff is empty. Compared are the
# flags of that file (C++17, exact arithmetic, the mingw_* lines) and the
# source of the log binding; the compilers' other defaults differ.
# Usage: tests/release/compare_mingw_flags.sh WINDOWS_BUILD
set -euo pipefail
if [ "${1:-}" = --help ] || [ $# -ne 1 ]; then
  sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'
  [ "${1:-}" = --help ]; exit
fi
source "$(dirname "$0")/../../scripts/lib.sh"
root=$MEXKIT_ROOT
win=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
keep='^(-D__USE_MINGW|-Wa,|-Wl,--wrap|-static$|-std=c\+\+17$|-ffp-contract|-fno-fast-math$|.*mingw_compat_log\.cpp$)'

export MEXKIT_FLAGS_OUT=$work/matlab.txt MEXKIT_ROOT_DIR=$root
mexkit_octave -p "$root" -p "$root/tests" "
  warning('off', 'Octave:shadowed-function');
  addpath(fullfile(getenv('MEXKIT_ROOT_DIR'), 'tests', 'mex_standin'));
  global MEX_STANDIN
  MEX_STANDIN = struct('compiler', 'mingw64-g++', 'calls', {{}});
  evalc('build_modules(tempname(), ''MATLAB'', {''pairwiseWeights''});');
  call = MEX_STANDIN.calls{1};
  words = [strsplit(call.vars.CXXFLAGS, ' '), strsplit(call.vars.LDFLAGS, ' '), call.args];
  f = fopen(getenv('MEXKIT_FLAGS_OUT'), 'w');
  fprintf(f, '%s\n', words{:});
  fclose(f);" >/dev/null
sed "s|^$root/||" "$work/matlab.txt" | grep -E "$keep" | LC_ALL=C sort -u > "$work/A"
{ jq -r '.[] | select(.file | endswith("pairwise_gateway.cpp") or endswith("pairwise_weights_gateway.cpp")) | .command' \
     "$win/compile_commands.json" | tr ' ' '\n'
  tr ' ' '\n' < "$win/pairwise_weights/CMakeFiles/pairwiseWeights_standin.dir/link.txt"
  jq -r '.[] | select(.file | endswith("mingw_compat_log.cpp")) | .file' "$win/compile_commands.json"
} | sed "s|^$root/||" | grep -E "$keep" | LC_ALL=C sort -u > "$work/B"
echo "build_modules with MATLAB's MinGW-w64:"
sed 's/^/  /' "$work/A"
[ -s "$work/A" ] || { echo "compare_mingw_flags: build_modules gave none of the flags" >&2; exit 1; }
echo "diff against $win (pairwiseWeights.mexw64):"
if diff "$work/A" "$work/B"; then
  echo "  (none: the same flags, from cmake/exact_flags.txt)"
else
  exit 1
fi
