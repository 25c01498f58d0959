#!/usr/bin/env bash
# Every translation unit of the project (the tree's own sources, not
# GoogleTest's) is compiled with the flags of the mexkit_flags target: C++17
# and exact floating point, and -Werror when the build treats warnings as
# errors. Reads the build's compile_commands.json.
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
required=(-std=c++17 -ffp-contract=off -fno-fast-math)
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
