#!/usr/bin/env bash
# What each Linux plug-in needs to load: the libraries it names (only
# libc.so.6, libm.so.6, libmx.so and libmex.so; no libstdc++ or libgcc_s,
# which MATLAB has in its own versions) and the newest glibc symbol version
# it asks for, printed, which must be 2.28 or older (RHEL 8); and no
# run-time search path (RPATH or RUNPATH), which would point into the build.
# Usage: check_linux_plugins.sh PLUGIN...
set -uo pipefail
if [ "${1:-}" = "--help" ] || [ $# -eq 0 ]; then
  sed -n '2,6p' "$0" | sed 's/^# \{0,1\}//'
  [ "${1:-}" = "--help" ]; exit
fi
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
  if [ -n "$newest" ] &&
     [ "$(printf '%s\n%s\n' "$newest" "$newest_allowed" | sort -V | tail -n 1)" != "$newest_allowed" ]; then
    echo "$base needs GLIBC_$newest, newer than $newest_allowed"
    failed=1
  fi
done
[ "$failed" -eq 0 ] && echo "Linux plug-ins: all $# load with glibc $newest_allowed and no libstdc++"
[ "$failed" -eq 0 ]
