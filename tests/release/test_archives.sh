#!/usr/bin/env bash
# The binary archives as a MATLAB user gets them: each one unpacked into an
# empty folder, its SHA256SUMS checked, and the worked example's chain run
# from the unpacked plug-ins through the stand-in host (the Windows ones
# under wine), on the committed inputs (tests/matlab/worked_example_inputs.bin)
# and compared bit for bit with the committed results of the Linux build
# (tests/matlab/worked_example_results.bin) and with a run of the native
# build's own plug-ins; README.txt must name the compiler and its version,
# and the MATLAB suite the archive carries is run as VERIFY.txt says, in
# Octave with the native build's Octave plug-ins (when it has them). Ends
# with "archives: N passed, M failed".
# Usage: tests/release/test_archives.sh NATIVE_BUILD WINDOWS_BUILD WORKDIR [ARCHIVE_DIR]
#   NATIVE_BUILD, WINDOWS_BUILD: build folders with example/worked_example
#   (standin/worked_example.exe) and the stand-in's libmx and libmex;
#   ARCHIVE_DIR: the archives to test (default: packed here from the two
#   builds' plug-ins with scripts/make_release.sh --archives into WORKDIR/dist).
set -uo pipefail
if [ "${1:-}" = "--help" ] || [ $# -lt 3 ] || [ $# -gt 4 ]; then
  sed -n '2,/^set -uo/p' "$0" | sed '$d; s/^# \{0,1\}//'
  [ "${1:-}" = "--help" ]; exit
fi
root=$(cd "$(dirname "$0")/../.." && pwd)
native=$(cd "$1" && pwd)
windows=$(cd "$2" && pwd)
mkdir -p "$3"
work=$(cd "$3" && pwd)
inputs=$root/tests/matlab/worked_example_inputs.bin
expected=$root/tests/matlab/worked_example_results.bin
example=$native/example/worked_example
export WINEDEBUG=-all
[ -n "${WINEPREFIX:-}" ] || export WINEPREFIX=$windows/wineprefix
source "$root/scripts/lib.sh"
export MEXKIT_CHECK_LABEL=archives MEXKIT_CHECK_LOGS=$work

archives=${4:-$work/dist}
if [ $# -eq 3 ]; then
  rm -rf "$archives"
  mexkit_check "pack the archives from $native/standin and $windows/standin" \
    bash "$root/scripts/make_release.sh" --archives "$native/standin" "$windows/standin" "$archives"
fi

unpack() {  # ARCHIVE FOLDER: into an empty folder; one top folder, sums right
  rm -rf "$2" && mkdir -p "$2" || return 1
  case "$1" in
    *.zip) unzip -q "$1" -d "$2" ;;
    *) tar -xzf "$1" -C "$2" ;;
  esac || return 1
  local tops
  tops=$(ls "$2")
  [ "$(echo "$tops" | wc -l)" -eq 1 ] || { echo "more than one top folder: $tops"; return 1; }
  for f in LICENSE NOTICE README.txt VERIFY.txt SHA256SUMS mexkit/Contents.m tests/matlab/requireTestsRan.m \
           mexkit/mexkitExample.m mexkit/mexkitExampleInputs.m mexkit/mexkitExamplePipeline.m; do
    [ -f "$2/$tops/$f" ] || { echo "no $tops/$f"; return 1; }
  done
  (cd "$2/$tops" && sha256sum -c --quiet SHA256SUMS) || return 1
  grep -q 'MATLAB itself has not loaded' "$2/$tops/README.txt" || { echo "README.txt lacks the note"; return 1; }
  # The compiler, by name and version (and for Windows MinGW-w64's runtime).
  local pattern='^How it was built: [^ ]+, GCC [0-9]+\.[0-9]+\.[0-9]+'
  case "$1" in *.zip) pattern="$pattern, MinGW-w64 runtime [0-9]+\.[0-9]+" ;; esac
  grep -Eq "$pattern" "$2/$tops/README.txt" ||
    { echo "README.txt does not name the compiler and its version:"; grep 'How it was built' "$2/$tops/README.txt"; return 1; }
  # VERIFY.txt: two MATLAB commands, which name folders the archive has.
  local commands
  commands=$(grep -cE '^(addpath|results = runtests)\(' "$2/$tops/VERIFY.txt")
  [ "$commands" -eq 2 ] || { echo "VERIFY.txt has $commands command lines; expected 2"; return 1; }
  for d in mexkit tests/matlab tests/support; do
    grep -q "'${d%%/*}'" "$2/$tops/VERIFY.txt" && [ -d "$2/$tops/$d" ] ||
      { echo "VERIFY.txt's folder $d is not in the archive"; return 1; }
  done
  ls "$2/$tops/mexkit"
}

reference=$work/native
mexkit_check "worked example: the native build's own plug-ins" \
  bash -c "rm -rf '$reference' && '$example' '$reference' '$inputs' &&
           '$example' --compare '$expected' '$reference/standin_results.bin'"

check_linux() { bash "$root/tests/release/check_linux_plugins.sh" "$1"/*.mexa64; }
check_windows() {
  bash "$root/host/tests/check_plugin_symbols.sh" pe x86_64-w64-mingw32-objdump "$1"/*.mexw64
}
run_linux() { MEXKIT_STANDIN_DIR=$1 "$example" "$2" "$inputs"; }
run_windows() { (cd "$windows/standin" && MEXKIT_STANDIN_DIR=$1 wine worked_example.exe "$2" "$inputs"); }
run_and_compare() {  # KIND PLUGIN_DIR OUTDIR
  rm -rf "$3" && "run_$1" "$2" "$3" &&
    "$example" --compare "$expected" "$3/standin_results.bin" &&
    "$example" --compare "$reference/standin_results.bin" "$3/standin_results.bin"
}
for entry in glnxa64:linux:tar.gz win64:windows:zip; do
  IFS=: read -r platform kind extension <<< "$entry"
  archive=$(ls "$archives"/mexkit-*-"$platform.$extension" 2>/dev/null | head -n 1)
  if [ -z "$archive" ]; then
    mexkit_check "the $platform archive (mexkit-*-$platform.$extension in $archives)" false
    continue
  fi
  unpacked=$work/unpacked-$platform
  mexkit_check "unpack $(basename "$archive") into an empty folder" unpack "$archive" "$unpacked"
  dir=$(ls -d "$unpacked"/*/mexkit 2>/dev/null | head -n 1)
  mexkit_check "$kind plug-ins of the archive: what they import and need" "check_$kind" "${dir:-$unpacked}"
  mexkit_check "worked example from the unpacked $kind plug-ins through the stand-in host = the Linux build" \
    run_and_compare "$kind" "${dir:-$unpacked}" "$work/$platform"
  # The suite as VERIFY.txt runs it, from the archive's own tests/ folder; here
  # in Octave, with the native build's Octave plug-ins in place of the
  # archive's (which need MATLAB): the archive carries every file it needs.
  if [ -d "$native/octave" ] && command -v octave-cli >/dev/null 2>&1; then
    top=$(dirname "${dir:-$unpacked/x/mexkit}")
    export MEXKIT_ARCHIVE_TOP=$top
    mexkit_check "the $platform archive's MATLAB suite, as VERIFY.txt runs it (Octave plug-ins)" \
      mexkit_octave -p "$native/octave" -p "$top/tests/matlab" -p "$top/tests/support" -p "$root/tests" \
        "run_script_tests(fullfile(getenv('MEXKIT_ARCHIVE_TOP'), 'tests', 'matlab'))"
  else
    echo "[archives] note: no Octave plug-ins in $native/octave: the archive's suite is not run"
  fi
done
mexkit_check_summary
