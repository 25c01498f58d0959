#!/usr/bin/env bash
# The package table of docs/building.md (between "<!-- package-groups:begin -->"
# and "<!-- package-groups:end -->") against scripts/install_deps.sh --list:
# every group once, with the same packages in the same order (an entry that
# Debian releases name differently, NAME|NAME..., is shown by its first name).
# Usage: tests/check_package_lists.sh [DOC]   (default: docs/building.md)
# Ends with "package lists: N passed, M failed".
set -uo pipefail
if [ "${1:-}" = "--help" ] || [ "${1:-}" = "-h" ]; then
  sed -n '2,7p' "$0" | sed 's/^# \{0,1\}//'
  exit 0
fi
root=$(cd "$(dirname "$0")/.." && pwd)
doc=${1:-$root/docs/building.md}
passed=0
failed=0

# "group: first-name..." from the script, and the same from the table's rows
# "| `group` | what for | `packages` |".
from_script=$(bash "$root/scripts/install_deps.sh" --list |
              awk -F': ' '{ n = split($2, e, " "); s = "";
                            for (i = 1; i <= n; i++) { split(e[i], names, "|"); s = s (i > 1 ? " " : "") names[1] }
                            print $1 ": " s }')
from_doc=$(sed -n '/^<!-- package-groups:begin -->$/,/^<!-- package-groups:end -->$/p' "$doc" |
           sed -n 's/^| `\([a-z]*\)` | [^|]* | `\([^`]*\)` |$/\1: \2/p')
if [ -z "$from_doc" ]; then
  echo "FAIL $doc has no package table between <!-- package-groups:begin --> and <!-- package-groups:end -->"
  echo "package lists: 0 passed, 1 failed"
  exit 1
fi
while IFS= read -r line; do
  group=${line%%:*}
  documented=$(printf '%s\n' "$from_doc" | grep -c "^$group: ")
  if [ "$documented" -ne 1 ]; then
    echo "FAIL group $group: $documented rows in $doc; expected 1 with: ${line#*: }"
    failed=$((failed + 1))
  elif [ "$(printf '%s\n' "$from_doc" | grep "^$group: ")" != "$line" ]; then
    echo "FAIL group $group: $doc lists '$(printf '%s\n' "$from_doc" | sed -n "s/^$group: //p")';" \
         "install_deps.sh --list gives '${line#*: }'"
    failed=$((failed + 1))
  else
    echo "PASS group $group"
    passed=$((passed + 1))
  fi
done <<<"$from_script"
extra=$(comm -13 <(printf '%s\n' "$from_script" | cut -d: -f1 | sort) <(printf '%s\n' "$from_doc" | cut -d: -f1 | sort))
for group in $extra; do
  echo "FAIL $doc lists a group '$group' that install_deps.sh does not have"
  failed=$((failed + 1))
done
echo "package lists: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
