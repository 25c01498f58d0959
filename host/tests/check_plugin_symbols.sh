#!/usr/bin/env bash
# Checks what every built stand-in plug-in imports from and offers to its
# host: the array-library names a plug-in of the 32-bit array API imports
# (mxCreateDoubleMatrix_700, mxGetNumberOfDimensions_700, never the 64-bit
# _730 forms), and no exports but mexFunction and mexfilerequiredapiversion.
# Usage: check_plugin_symbols.sh NM PLUGIN...
set -euo pipefail
nm=$1
shift
allowed=" mexErrMsgIdAndTxt mxCreateDoubleMatrix_700 mxFree mxGetClassName mxGetM mxGetN \
mxGetNumberOfDimensions_700 mxGetNumberOfElements mxGetPr mxIsComplex mxIsDouble mxIsSparse \
mxMalloc "
failed=0
for plugin in "$@"; do
  imports=$("$nm" -D --undefined-only "$plugin" | awk '{print $2}' | grep -E '^mx|^mex' || true)
  for name in $imports; do
    case "$allowed" in
      *" $name "*) ;;
      *) echo "$plugin imports $name, which is not part of the 32-bit array API set"; failed=1 ;;
    esac
  done
  exports=$("$nm" -D --defined-only "$plugin" | awk '$2 == "T" || $2 == "W" {print $3}' | sort | tr '\n' ' ')
  if [ "$exports" != "mexFunction mexfilerequiredapiversion " ]; then
    echo "$plugin exports '$exports'; expected only mexFunction and mexfilerequiredapiversion"
    failed=1
  fi
  echo "$(basename "$plugin"): imports $(echo $imports | wc -w) array-library names; exports mexFunction, mexfilerequiredapiversion"
done
if [ "$failed" -ne 0 ]; then
  echo "plug-in symbol check: 0 passed, 1 failed"
  exit 1
fi
