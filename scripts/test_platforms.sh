#!/usr/bin/env bash
# The platform runs: the modules built for Windows x86-64 (MinGW-w64, run
# under wine) into build-windows/ and for Linux arm64 (run under qemu-user)
# into build-arm64/, every stand-in suite run there, and the platforms
# compared with the native x86-64 build:
#   - Windows: every suite with the AVX2 paths (none skipped) and again with
#     MEXKIT_REFERENCE=1, and the plug-in check of the .mexw64 files;
#   - arm64: every suite (the portable paths; the AVX2 comparisons skip);
#   - the worked example's inputs and results files, bit for bit: arm64
#     against x86-64, each with its fast and its reference paths, and
#     Windows on the x86-64 inputs and on its own;
#   - the MinGW-w64 flags build_modules gives MATLAB's mex against those of
#     the .mexw64 (tests/release/compare_mingw_flags.sh);
#   - pairwiseWeights mode 3 on the MATLAB suite's own cases
#     (pairwise_weights/pairwiseWeightsLogCases.m): the bits of its literal
#     loops (refPairwiseWeights.m, run in Octave), every NaN's sign included,
#     from the native and, under wine, the Windows plug-ins;
#   - the C library's log over 8 million arguments: arm64 against x86-64
#     (glibc's FMA variant) and against glibc's variant for processors
#     without FMA.
# One progress line per step, with its time; logs and result files go to
# build-platforms/. Ends with "platforms: N passed, M failed".
# The builds are the CMake presets windows and arm64 (CMakePresets.json).
# Usage: scripts/test_platforms.sh [native-build-dir]   (default: build; it is
#        configured here, preset release, when it does not exist)
# Environment: MEXKIT_JOBS, the job cap (default: the number of cores; the
#        builds and suites here use at most 4).
# Needs: g++-mingw-w64-x86-64-posix, wine64, g++-aarch64-linux-gnu, qemu-user,
#        googletest (sources in /usr/src/googletest), cmake, jq, octave-cli.
set -uo pipefail
source "$(dirname "$0")/lib.sh"
mexkit_help "$@"
root=$MEXKIT_ROOT
native=${1:-$root/build}
win=$root/build-windows
arm=$root/build-arm64
out=$root/build-platforms
jobs=$(mexkit_jobs 4)
qemu=(qemu-aarch64 -L /usr/aarch64-linux-gnu)
export WINEPREFIX=$win/wineprefix WINEDEBUG=-all
mkdir -p "$out"

export MEXKIT_CHECK_LABEL=platforms MEXKIT_CHECK_LOGS=$out

note() { echo "[platforms] note: $*"; }

for tool in x86_64-w64-mingw32-g++-posix wine aarch64-linux-gnu-g++ qemu-aarch64 cmake; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "test_platforms: $tool is missing; install g++-mingw-w64-x86-64-posix, wine64," \
         "g++-aarch64-linux-gnu, qemu-user and googletest" >&2
    echo "platforms: 0 passed, 1 failed"
    exit 1
  fi
done
# The Windows run must show the AVX2 paths working wherever the machine has them.
if grep -qw avx2 /proc/cpuinfo; then avx2=1; else avx2=0; fi
if grep -qw fma /proc/cpuinfo; then fma=1; else fma=0; fi

build() {  # preset
  cmake --preset "$1" -S "$root" && cmake --build "$root/build-$1" -j "$jobs"
}
# suites PRESET DIR [ctest options]: every test of the build (test preset
# PRESET); fails when one fails, when none ran, or (with NO_SKIP=1) when a
# test was skipped (GTEST_SKIP reaches CTest as a skip). Under wine a test
# program has once failed to start on a loaded machine (0.01 s, no output,
# passed when run again), so a failing test runs once more and fails the
# suite only when it fails twice; its output is shown either way.
suites() {
  local preset=$1 dir=$2 junit
  shift 2
  junit=$dir/Testing/suites-junit.xml
  (cd "$root" && ctest --preset "$preset" --test-dir "$dir" -j "$jobs" --output-on-failure \
                      --repeat until-pass:2 --output-junit "$junit" "$@") ||
    return 1
  local skipped
  skipped=$(grep -c '<skipped' "$junit" || true)
  echo "skipped tests: $skipped (named above under \"did not run\")"
  [ "${NO_SKIP:-0}" = 0 ] || [ "$skipped" -eq 0 ]
}

# A new wine prefix. wineboot now and then exits non-zero after a side task
# of its own fails (a shell association it sets up), with the prefix made all
# the same: what counts is that the prefix exists and runs a program.
create_prefix() {
  local rc=0
  wineboot -i || rc=$?
  wineserver -w
  [ "$rc" -eq 0 ] || echo "wineboot exited with $rc; checking the prefix it left"
  [ -f "$WINEPREFIX/system.reg" ] || { echo "no $WINEPREFIX/system.reg: the prefix was not made"; return 1; }
  wine cmd /c exit 0 || { echo "wine cannot run cmd.exe in $WINEPREFIX"; return 1; }
}

# ---------------------------------------------------------------------------
mexkit_check "windows: configure and build (MinGW-w64)" build windows
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mexkit_check "windows: create the wine prefix" create_prefix
fi
mexkit_check "windows: every suite, AVX2 paths" \
  env MEXKIT_EXPECT_AVX2=$avx2 NO_SKIP=$avx2 bash -c "$(declare -f suites); root='$root' jobs=$jobs suites windows '$win'"
mexkit_check "windows: stand-in suites, MEXKIT_REFERENCE=1" \
  env MEXKIT_REFERENCE=1 bash -c "$(declare -f suites); root='$root' jobs=$jobs suites windows '$win' -L standin"

mexkit_check "arm64: configure and build" build arm64
mexkit_check "arm64: every suite, portable paths (qemu)" \
  env MEXKIT_EXPECT_AVX2=0 bash -c "$(declare -f suites); root='$root' jobs=$jobs suites arm64 '$arm'"

# ---------------------------------------------------------------------------
native_build() {
  if [ ! -f "$native/CMakeCache.txt" ]; then
    cmake -S "$root" --preset release -B "$native" || return 1
  fi
  cmake --build "$native" -j "$jobs" --target worked_example log_bits log_mode_check
}
mexkit_check "x86-64: build the worked example and log_bits ($native)" native_build

example=$native/example/worked_example
ex=$out/example
rm -rf "$ex"
mexkit_check "worked example: x86-64 AVX2 and reference, arm64 portable and reference" bash -c "
  set -e
  '$example' '$ex/x86_64' && MEXKIT_REFERENCE=1 '$example' '$ex/x86_64-ref'
  ${qemu[*]} '$arm/example/worked_example' '$ex/arm64'
  MEXKIT_REFERENCE=1 ${qemu[*]} '$arm/example/worked_example' '$ex/arm64-ref'"
for a in x86_64 x86_64-ref; do
  for b in arm64 arm64-ref; do
    mexkit_check "results file: $b = $a" "$example" --compare "$ex/$a/standin_results.bin" \
                                                      "$ex/$b/standin_results.bin"
  done
done
mexkit_check "inputs file: arm64 = x86-64" cmp "$ex/x86_64/inputs.bin" "$ex/arm64/inputs.bin"
# The modules are compared on the x86-64 inputs; the Windows build's own
# inputs, made with integer arithmetic alone, must be the same bits.
mexkit_check "worked example: windows on the x86-64 inputs, AVX2 and reference" bash -c "
  set -e
  cd '$win'
  wine standin/worked_example.exe '$ex/windows' '$ex/x86_64/inputs.bin'
  MEXKIT_REFERENCE=1 wine standin/worked_example.exe '$ex/windows-ref' '$ex/x86_64/inputs.bin'
  wine standin/worked_example.exe '$ex/windows-own'"
for b in windows windows-ref; do
  mexkit_check "results file: $b = x86_64" "$example" --compare "$ex/x86_64/standin_results.bin" \
                                                        "$ex/$b/standin_results.bin"
done
# The MATLAB suite's mode-3 cases, with the bits of the suite's own loops
# (written by Octave), through the Windows plug-in under wine and the native
# one: a negative quotient's log is the default NaN on both.
lm=$out/log-mode
mkdir -p "$lm"
export MEXKIT_LOG_CASES=$lm/cases.bin
mexkit_check "windows: build_modules' MinGW-w64 flags = the .mexw64's (cmake/exact_flags.txt)" \
  bash "$root/tests/release/compare_mingw_flags.sh" "$win"
mexkit_check "log mode: the MATLAB suite's mode-3 cases and refPairwiseWeights' bits (Octave)" \
  mexkit_octave -p "$root/tests/matlab" -p "$root/pairwise_weights" -p "$root/pairwise_weights/tests" \
    "write_log_mode_cases(getenv('MEXKIT_LOG_CASES'))"
mexkit_check "log mode: those cases through the native plug-in, bit for bit" \
  "$native/pairwise_weights/log_mode_check" "$MEXKIT_LOG_CASES"
mexkit_check "log mode: those cases through the Windows plug-in under wine, bit for bit" \
  bash -c "cd '$win' && wine standin/log_mode_check.exe '$MEXKIT_LOG_CASES'"
mexkit_check "archives: unpack the release archives and run the worked example from them" \
  bash "$root/tests/release/test_archives.sh" "$native" "$win" "$out/archives"
mexkit_check "inputs file: windows (its own) = x86-64" cmp "$ex/x86_64/inputs.bin" "$ex/windows-own/inputs.bin"
mexkit_check "results file: windows (its own inputs) = x86_64" "$example" --compare \
  "$ex/x86_64/standin_results.bin" "$ex/windows-own/standin_results.bin"

# ---------------------------------------------------------------------------
# glibc picks its log by processor: the FMA variant on x86-64 processors with
# FMA, another without (reproduced with GLIBC_TUNABLES); arm64 has one.
lb=$out/log
mkdir -p "$lb"
mexkit_check "log: 8388608 logarithms on x86-64, x86-64 without FMA, arm64 and windows" bash -c "
  set -e
  '$native/host/tests/log_bits' write '$lb/x86_64.bin'
  GLIBC_TUNABLES=glibc.cpu.hwcaps=-FMA '$native/host/tests/log_bits' write '$lb/x86_64-nofma.bin'
  ${qemu[*]} '$arm/host/tests/log_bits' write '$lb/arm64.bin'
  cd '$win' && wine standin/log_bits.exe write '$lb/windows.bin'"
compare_log() { "$native/host/tests/log_bits" compare "$lb/$1.bin" "$lb/$2.bin"; }
if [ "$fma" = 1 ]; then
  mexkit_check "log: arm64 = x86-64 (glibc's FMA variant)" compare_log x86_64 arm64
  differs() { ! compare_log "$@"; }
  mexkit_check "log: x86-64 without FMA differs from arm64" differs x86_64-nofma arm64
  for pair in "x86_64 arm64" "x86_64-nofma arm64" "x86_64 windows"; do
    note "log $pair: $(compare_log $pair)"
  done
else
  note "this processor has no FMA: glibc's FMA variant of log cannot be compared here"
  note "log x86_64 arm64: $(compare_log x86_64 arm64)"
fi

mexkit_check_summary
