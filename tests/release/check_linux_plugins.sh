#!/usr/bin/env bash
# What each Linux plug-in needs to load: the libraries it names (only
# libc.so.6, libm.so.6, libmx.so and libmex.so; no libstdc++ or libgcc_s,
# which MATLAB has in its own versions) and the newest glibc symbol version
# it asks for, printed, which must be 2.28 or older (RHEL 8); and no
# run-time search path (RPATH or RUNPATH), which would point into the build.
# Usage: check_linux_plugins.sh [--doc FILE COMPILER] PLUGIN...
#   --doc: also compare what it prints with the list between the lines
#   "<!-- plugin-needs:begin COMPILER -->" and "<!-- plugin-needs:end -->" of
#   FILE, one line "- `name.mexa64`: LIBRARIES; GLIBC_x.y" per plug-in, for
#   every plug-in both the list and PLUGIN... name (others are noted);
#   the list is for the compiler it names (e.g. "GNU 12"). With another
#   COMPILER the comparison is skipped, and said so.
set -uo pipefail
if [ "${1:-}" = "--help" ] || [ $# -eq 0 ]; then
  sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'
  [ "${1:-}" = "--help" ]; exit
fi
doc=
compiler=
if [ "$1" = --doc ]; then
  [ $# -ge 4 ] || { echo "check_linux_plugins: --doc takes FILE COMPILER, then the plug-ins" >&2; exit 2; }
  doc=$2
  compiler=$3
  shift 3
fi
listed=()
allowed=" libc.so.6 libm.so.6 libmx.so libmex.so "
newest_allowed=2.28
failed=0
for plugin in "$@"; do
  base=$(basename "$plugin")
  needed=$(readelf -d "$plugin" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p' | tr '\n' ' ')
  for lib in $needed; do
    case "$allowed" in
      *" $lib "*) ;;
      *) echo "$base needs $lib; expected only$allowed"; failed=1 ;;
    esac
  done
  if readelf -d "$plugin" | grep -qE '\((RPATH|RUNPATH)\)'; then
    echo "$base has a run-time search path: $(readelf -d "$plugin" | grep -E '\((RPATH|RUNPATH)\)')"
    failed=1
  fi
  versions=$(objdump -T "$plugin" | grep -oE '\(GLIBC_[0-9.]+\)' | tr -d '()' | sed 's/GLIBC_//' |
             sort -u -V)
  newest=$(printf '%s\n' "$versions" | tail -n 1)
  symbols=$(objdump -T "$plugin" | awk -v v="(GLIBC_$newest)" '$0 ~ v {print $NF}' | sort -u |
            tr '\n' ' ')
  echo "$base: needs $needed; newest glibc version GLIBC_${newest:-none} ($symbols)"
  listed+=("- \`$base\`: ${needed% }; GLIBC_${newest:-none}")
  if [ -n "$newest" ] &&
     [ "$(printf '%s\n%s\n' "$newest" "$newest_allowed" | sort -V | tail -n 1)" != "$newest_allowed" ]; then
    echo "$base needs GLIBC_$newest, newer than $newest_allowed"
    failed=1
  fi
done
[ "$failed" -eq 0 ] && echo "Linux plug-ins: all $# load with glibc $newest_allowed and no libstdc++"
if [ -n "$doc" ]; then
  documented_for=$(sed -n 's/^<!-- plugin-needs:begin \(.*\) -->$/\1/p' "$doc")
  if [ -z "$documented_for" ]; then
    echo "$doc has no line '<!-- plugin-needs:begin COMPILER -->'"
    failed=1
  elif [ "$documented_for" != "$compiler" ]; then
    echo "note: $doc lists the needs of plug-ins built with $documented_for; this build's" \
         "compiler is $compiler, so the list is not compared"
  else
    documented=$(sed -n '/^<!-- plugin-needs:begin /,/^<!-- plugin-needs:end -->$/p' "$doc" | sed '1d;$d' |
                 LC_ALL=C sort)
    # Only the plug-ins the list names are compared: a module added since
    # (as the add-a-module test adds one) is noted, not failed.
    actual=$(printf '%s\n' "${listed[@]}" | LC_ALL=C sort)
    names=$(printf '%s\n' "$documented" | sed -n 's/^- `\([^`]*\)`.*/\1/p')
    compared=$(printf '%s\n' "$actual" | while IFS= read -r line; do
                 n=$(printf '%s\n' "$line" | sed -n 's/^- `\([^`]*\)`.*/\1/p')
                 if printf '%s\n' "$names" | grep -qxF "$n"; then printf '%s\n' "$line"
                 else echo "note: $n is not in the list in $doc" >&2; fi
               done)
    # and only those given here (a build of one module checks its own line).
    given=$(printf '%s\n' "$actual" | sed -n 's/^- `\([^`]*\)`.*/\1/p')
    documented=$(printf '%s\n' "$documented" | while IFS= read -r line; do
                   n=$(printf '%s\n' "$line" | sed -n 's/^- `\([^`]*\)`.*/\1/p')
                   if printf '%s\n' "$given" | grep -qxF "$n"; then printf '%s\n' "$line"; fi
                 done)
    if [ "$documented" = "$compared" ]; then
      echo "the list in $doc matches"
    else
      echo "the list in $doc (left) differs from the plug-ins (right); expected it to read:"
      diff <(printf '%s\n' "$documented") <(printf '%s\n' "$compared") | sed 's/^/  /'
      printf '%s\n' "$actual" | sed 's/^/    /'
      failed=1
    fi
  fi
fi
[ "$failed" -eq 0 ]
