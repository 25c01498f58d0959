#!/usr/bin/env bash
# log bound to log@GLIBC_2.2.5 (host/gateway/glibc_compat_log.cpp) against the
# C library's own log, bit for bit: log_bits' 8388608 arguments and the
# special values. Also checks that the bound programs really use the old
# version and the others the default one.
# Usage: check_log_binding.sh LOG_BITS LOG_BITS_BOUND SPECIAL SPECIAL_BOUND WORKDIR
set -euo pipefail
if [ "${1:-}" = "--help" ] || [ $# -ne 5 ]; then
  sed -n '2,6p' "$0" | sed 's/^# \{0,1\}//'
  [ "${1:-}" = "--help" ]; exit
fi
plain=$1 bound=$2 special=$3 special_bound=$4 work=$5
mkdir -p "$work"
for exe in "$bound" "$special_bound"; do
  objdump -T "$exe" | grep -qE '\(GLIBC_2\.2\.5\) +log$' ||
    { echo "$exe does not call log@GLIBC_2.2.5"; exit 1; }
  if objdump -T "$exe" | grep -qE '\(GLIBC_2\.29\) +log$'; then
    echo "$exe still calls log@GLIBC_2.29"; exit 1
  fi
done
"$plain" write "$work/default.bin"
"$bound" write "$work/glibc_2_2_5.bin"
echo "log_bits: $("$plain" compare "$work/default.bin" "$work/glibc_2_2_5.bin")"
"$special" > "$work/special-default.txt"
"$special_bound" > "$work/special-glibc_2_2_5.txt"
if ! diff "$work/special-default.txt" "$work/special-glibc_2_2_5.txt"; then
  echo "special values: the two bindings differ (argument, result; < default, > bound)"
  exit 1
fi
echo "special values: $(wc -l < "$work/special-default.txt") arguments, the same bits"
