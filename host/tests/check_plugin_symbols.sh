#!/usr/bin/env bash
# Checks what every built stand-in plug-in imports from and offers to its
# host: the array-library names a plug-in of the 32-bit array API imports
# (mxCreateDoubleMatrix_700, mxGetNumberOfDimensions_700, never the 64-bit
# _730 forms), and no exports but mexFunction and mexfilerequiredapiversion.
#
# ELF plug-ins (.mexa64) are read with nm. Windows plug-ins (.mexw64) are read
# with pe_tables.py (beside this script), which reads the export and import
# directories and names the DLL of each import: the mx* names
# must come from libmx.dll, mexErrMsgIdAndTxt and mexWarnMsgIdAndTxt from libmex.dll, and nothing but
# Windows' own DLLs besides (no MinGW runtime DLL, which a MATLAB user lacks).
# Their code must hold no aligned 256-bit move (vmovaps/vmovapd/vmovdqa on a
# ymm register), which faults on the 16-byte aligned Windows stack; that is
# read from OBJDUMP's disassembly.
# Usage: check_plugin_symbols.sh nm NM PLUGIN...
#        check_plugin_symbols.sh pe OBJDUMP PLUGIN...
set -euo pipefail
usage() { echo "usage: $0 nm NM PLUGIN... | pe OBJDUMP PLUGIN..."; }
case ${1:-} in
  -h|--help) usage; exit 0 ;;
  nm|pe) [ $# -ge 3 ] || { usage >&2; exit 2; } ;;
  *) usage >&2; exit 2 ;;
esac
here=$(cd "$(dirname "$0")" && pwd)
format=$1
tool=$2
shift 2
mx_names=" mxCreateDoubleMatrix_700 mxCreateNumericArray_700 mxFree mxGetClassName \
mxGetDimensions_700 mxGetM mxGetN mxGetNumberOfDimensions_700 mxGetNumberOfElements mxGetPr \
mxIsComplex mxIsDouble mxIsSparse mxMalloc "
mex_names=" mexErrMsgIdAndTxt mexWarnMsgIdAndTxt "
# DLLs every Windows installation has (case-insensitive).
system_dlls=" kernel32.dll msvcrt.dll user32.dll advapi32.dll ntdll.dll "
failed=0
fail() { echo "$1"; failed=1; }

check_names() {  # plugin, library label, allowed list, names...
  local plugin=$1 library=$2 allowed=$3
  shift 3
  for name in "$@"; do
    case "$allowed" in
      *" $name "*) ;;
      *) fail "$plugin imports $name from $library; expected only names of the 32-bit array API set" ;;
    esac
  done
}

check_exports() {  # plugin, exports (sorted, space-terminated)
  if [ "$2" != "mexFunction mexfilerequiredapiversion " ]; then
    fail "$1 exports '$2'; expected only mexFunction and mexfilerequiredapiversion"
  fi
}

for plugin in "$@"; do
  base=$(basename "$plugin")
  case "$format" in
    nm)
      imports=$("$tool" -D --undefined-only "$plugin" | awk '{print $2}' | grep -E '^mx|^mex' || true)
      check_names "$plugin" "the host" "$mx_names$mex_names" $imports
      exports=$("$tool" -D --defined-only "$plugin" | awk '$2 == "T" || $2 == "W" {print $3}' |
                sort | tr '\n' ' ')
      check_exports "$plugin" "$exports"
      echo "$base: imports $(echo $imports | wc -w) host names; exports $exports"
      ;;
    pe)
      # The export and import directories, read from the file itself (an
      # objdump report's layout differs between binutils releases).
      tables=$(/usr/bin/python3 "$here/pe_tables.py" "$plugin") ||
        { fail "$plugin: cannot read its export and import tables"; continue; }
      table=$(printf '%s\n' "$tables" | awk '$1 == "import" && NF == 3 {print $2, $3}')
      dlls=$(printf '%s\n' "$tables" | awk '$1 == "import" && NF == 2 {print $2}')
      for dll in $dlls; do
        lower=$(echo "$dll" | tr 'A-Z' 'a-z')
        case "$lower" in
          libmx.dll) check_names "$plugin" "$dll" "$mx_names" \
                       $(printf '%s\n' "$table" | awk -v d="$dll" '$1 == d {print $2}') ;;
          libmex.dll) check_names "$plugin" "$dll" "$mex_names" \
                        $(printf '%s\n' "$table" | awk -v d="$dll" '$1 == d {print $2}') ;;
          *) case "$system_dlls" in
               *" $lower "*) ;;
               *) fail "$plugin needs $dll, which is neither the host's nor Windows' own" ;;
             esac ;;
        esac
      done
      misplaced=$(printf '%s\n' "$table" | awk '$2 ~ /^mex?[A-Z]/ && tolower($1) !~ /^lib(mx|mex)\.dll$/' || true)
      [ -z "$misplaced" ] || fail "$plugin imports host names from elsewhere: $misplaced"
      exports=$(printf '%s\n' "$tables" | awk '$1 == "export" {print $2}' | sort | tr '\n' ' ')
      check_exports "$plugin" "$exports"
      aligned=$("$tool" -d "$plugin" | grep -cE 'vmov(aps|apd|dqa|dqa32|dqa64)[[:space:]].*%ymm' || true)
      [ "$aligned" -eq 0 ] || fail "$plugin has $aligned aligned 256-bit moves"
      echo "$base: imports from $(echo $dlls | tr '\n' ' '); exports $exports; aligned ymm moves: $aligned"
      ;;
    *) echo "usage: $0 nm|pe TOOL PLUGIN..." >&2; exit 2 ;;
  esac
done
if [ "$failed" -ne 0 ]; then
  echo "plug-in symbol check: 0 passed, 1 failed"
  exit 1
fi
