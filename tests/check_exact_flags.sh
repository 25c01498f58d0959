#!/usr/bin/env bash
# Every translation unit of the project (the tree's own sources, not
# GoogleTest's) is compiled with the flags of the mexkit_flags target: C++17
# and exact floating point (cmake/exact_flags.txt), in a MinGW-w64 build also
# the MinGW-w64 flags of that file, and -Werror when the build treats
# warnings as errors. Reads the build's compile_commands.json.
# Usage: check_exact_flags.sh BUILD-DIR SOURCE-DIR WERROR(ON|OFF)
set -euo pipefail
if [ "${1:-}" = --help ] || [ $# -ne 3 ]; then
  sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'
  [ "${1:-}" = --help ]; exit
fi
command -v jq >/dev/null 2>&1 ||
  { echo "check_exact_flags: jq is missing (Debian: jq, which scripts/install_deps.sh test installs)" >&2; exit 1; }
db=$1/compile_commands.json
src=$(cd "$2" && pwd)
[ -f "$db" ] || { echo "no $db: configure with CMAKE_EXPORT_COMPILE_COMMANDS=ON" >&2; exit 1; }
# The flags come from cmake/exact_flags.txt, the file build_modules.m reads
# too: gnu_std and gnu_exact, and in a MinGW-w64 build mingw_compile (the
# flags build_modules gives MATLAB's MinGW-w64).
flag_line() {
  local found
  found=$(sed -n "s/^$1:[[:space:]]*//p" "$src/cmake/exact_flags.txt")
  [ -n "$found" ] || { echo "no '$1:' line in $src/cmake/exact_flags.txt" >&2; exit 1; }
  echo "$found"
}
read -r -a required <<< "$(flag_line gnu_std) $(flag_line gnu_exact)"
if jq -e '[.[] | (.command // (.arguments | join(" ")))] | any(test("mingw32-g(\\+\\+|cc)"))' "$db" >/dev/null; then
  read -r -a mingw <<< "$(flag_line mingw_compile)"
  required+=("${mingw[@]}")
fi
case "$3" in ON|TRUE|1|YES|on|true|yes) required+=(-Werror) ;; esac
units=$(jq --arg src "$src/" '[.[] | select(.file | startswith($src))] | length' "$db")
[ "$units" -gt 0 ] || { echo "no translation unit of $src in $db" >&2; exit 1; }
missing=0
for flag in "${required[@]}"; do
  lacking=$(jq -r --arg src "$src/" --arg flag "$flag" '.[] | select(.file | startswith($src))
      | select((.command // (.arguments | join(" "))) | split(" ") | index($flag) | not) | .file' "$db")
  if [ -n "$lacking" ]; then
    echo "compiled without $flag:"
    echo "$lacking" | sed 's/^/  /'
    missing=1
  fi
done
[ "$missing" -eq 0 ] && echo "all $units translation units of the tree have ${required[*]}"
