#!/usr/bin/env bash
# The reliability suite, run against a built tree (the Release build of
# scripts/test_all.sh): its steps, in order, are those of docs/reliability.md
# ("The reliability suite").
# Usage: scripts/test_reliability.sh <build-dir>
# Its own builds go to <build-dir>-rel-fuzz and <build-dir>-rel-tsan. Ends with
# "reliability: N passed, M failed" and a non-zero exit on any failure.
# Environment: MEXKIT_JOBS (job cap, default the number of cores), MEXKIT_PY_LAYOUT_CALLS,
# MEXKIT_FUZZ_SECONDS.
set -uo pipefail
source "$(dirname "$0")/lib.sh"
mexkit_help "$@"
root=$MEXKIT_ROOT
if [ $# -lt 1 ] || [ ! -f "$1/CMakeCache.txt" ]; then
  echo "usage: $0 <configured and built build-dir>" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
jobs=$(mexkit_jobs)
out=$build-rel-results
rm -rf "$out"
mkdir -p "$out"

passed=0
failed=0
failures=()
pass() { passed=$((passed + ${1:-1})); }
fail() { failed=$((failed + ${2:-1})); failures+=("$1"); }

# Tools a fresh Debian machine may lack, installed where that is possible
# (scripts/fuzz.sh sees to clang and its libFuzzer runtime). Where it is not,
# the parts that need them fail below.
step "set-up"
bash "$root/scripts/install_deps.sh" reliability || echo "reliability: set-up incomplete; continuing"

# The modules this build has: those of modules.txt whose folders it was
# configured with (all when none were named).
configured=$(sed -n 's/^MEXKIT_MODULES:[A-Z]*=//p' "$build/CMakeCache.txt")
modules=()
module_folders=()
while read -r name f; do
  if [ -n "$configured" ] && [[ ";$configured;" != *";$f;"* ]]; then continue; fi
  modules+=("$name")
  module_folders+=("$f")
done < <(mexkit_modules)
if [ ${#modules[@]} -eq 0 ]; then
  echo "reliability: no module in $build" >&2
  echo "reliability: 0 passed, 1 failed"
  exit 1
fi
export MEXKIT_MODULES=$(IFS=';'; echo "${module_folders[*]}")
echo "reliability: modules ${modules[*]}"
for m in "${modules[@]}"; do
  [ -f "$build/standin/$m.mexa64" ] || fail "$m: $build/standin/$m.mexa64 was not built"
done

# 1. The bad-input matrix in Octave.
step "bad-input matrix (Octave, one process per case)"
if ! command -v octave-cli >/dev/null 2>&1; then
  fail "bad-input matrix: octave-cli is missing"
else
  for m in "${modules[@]}"; do
    [ -f "$build/octave/$m.mex" ] || fail "$m: $build/octave/$m.mex was not built"
  done
  bash "$root/reliability/bad_inputs/run_matrix.sh" "$build/octave" "$out/matrix" "${modules[@]}"
  if [ -f "$out/matrix/counts" ]; then
    read -r p f <"$out/matrix/counts"
    pass "$p"
    [ "$f" -eq 0 ] || fail "bad-input matrix: $f cases failed" "$f"
  else
    fail "bad-input matrix did not run"
  fi
fi

# 2. Fuzzing, and the stand-in cases of arrays too large to allocate.
step "fuzzing (libFuzzer, ASan + UBSan), ${MEXKIT_FUZZ_SECONDS:-20} s per target"
fuzzbuild=$build-rel-fuzz
MEXKIT_FUZZ_BUILD=$fuzzbuild bash "$root/scripts/fuzz.sh" "${MEXKIT_FUZZ_SECONDS:-20}" \
  | tee "$out/fuzz.log"
fuzz_rc=${PIPESTATUS[0]}
fp=$(grep -c '^fuzz .* ok:' "$out/fuzz.log")
ff=$(grep -c '^fuzz .* FAILED' "$out/fuzz.log")
pass "$fp"
[ "$ff" -eq 0 ] || fail "fuzzing: $ff targets found faults" "$ff"
if [ "$fuzz_rc" -ne 0 ] && [ "$ff" -eq 0 ]; then fail "fuzzing: the fuzz build or run failed"; fi

step "arrays of 2^31 elements and more (stand-in host, ASan + UBSan)"
if [ -x "$fuzzbuild/reliability/reliability_sizes" ]; then
  if ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 MEXKIT_RELIABILITY_IDS=$out/ids_sizes.txt \
     "$fuzzbuild/reliability/reliability_sizes" >"$out/sizes.log" 2>&1; then
    pass "$(grep -c '^\[       OK \]' "$out/sizes.log")"
    grep -E '^\[  PASSED  \]' "$out/sizes.log"
  else
    cat "$out/sizes.log"
    fail "size cases: $(grep -c '^\[  FAILED  \] [A-Z]' "$out/sizes.log") tests failed"
  fi
else
  fail "size cases were not built"
fi

# 3. valgrind memcheck over the stand-in test executables of the build. Tests
# named *Large* (fast paths against the reference on arrays of millions of
# elements) are left out here: under valgrind they take minutes and touch no
# code the smaller cases do not; they run natively and under ASan in the
# other suites.
step "valgrind memcheck over the stand-in tests of $build (without *Large*)"
# The test programs built in this tree, each once (a test run through a shell
# script, such as a symbol check, is not a program of ours to check).
command -v jq >/dev/null 2>&1 || echo "valgrind: jq is missing (Debian: jq, which scripts/install_deps.sh test installs)"
ctest --test-dir "$build" -L standin --show-only=json-v1 2>/dev/null |
  jq -r --arg build "$build/" '.tests[].command[0] | select(startswith($build))' |
  sort -u >"$out/valgrind.list"
if [ ! -s "$out/valgrind.list" ]; then
  fail "valgrind: no stand-in test executables found in $build"
else
  mkdir -p "$out/valgrind"
  export out
  xargs -P "$jobs" -I{} bash -c 'exe={}; log="$out/valgrind/$(basename "$exe").log";
    GTEST_FILTER=-*Large* valgrind --tool=memcheck --error-exitcode=1 --leak-check=full \
      --errors-for-leak-kinds=definite,indirect --track-origins=no -q "$exe" >"$log" 2>&1;
    echo $? >"$log.rc"' <"$out/valgrind.list"
  while read -r exe; do
    log="$out/valgrind/$(basename "$exe").log"
    if [ "$(cat "$log.rc")" = 0 ]; then
      pass
      echo "valgrind $(basename "$exe"): clean"
    else
      fail "valgrind $(basename "$exe") (log $log)"
      echo "valgrind $(basename "$exe"): FAILED"
      grep -E '^==[0-9]+== (Invalid|Conditional|Use of|Mismatched|[0-9,]+ bytes in)|FAILED' "$log" |
        head -n 8 | sed 's/^/    /'
    fi
  done <"$out/valgrind.list"
fi

# 4. Thread safety: ThreadSanitizer build, both the fast and the reference paths.
step "every module from several threads at once (ThreadSanitizer)"
tsanbuild=$build-rel-tsan
tsan=-fsanitize=thread
mkdir -p "$tsanbuild"
if cmake -S "$root/reliability/standalone" -B "$tsanbuild" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
     -DMEXKIT_WERROR=ON -DMEXKIT_OCTAVE=OFF "-DMEXKIT_MODULES=$MEXKIT_MODULES" \
     "-DCMAKE_C_FLAGS=$tsan" "-DCMAKE_CXX_FLAGS=$tsan" "-DCMAKE_EXE_LINKER_FLAGS=$tsan" \
     "-DCMAKE_SHARED_LINKER_FLAGS=$tsan" "-DCMAKE_MODULE_LINKER_FLAGS=$tsan" \
     >"$tsanbuild/configure.log" 2>&1 &&
   cmake --build "$tsanbuild" -j "$jobs" --target reliability_threads \
     >"$tsanbuild/build.log" 2>&1; then
  for reference in 0 1; do
    log=$out/threads-reference-$reference.log
    if MEXKIT_REFERENCE=$reference TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
       "$tsanbuild/reliability/reliability_threads" >"$log" 2>&1; then
      pass
      echo "threads (MEXKIT_REFERENCE=$reference): $(grep -E '^\[  PASSED  \]' "$log")"
    else
      fail "threads (MEXKIT_REFERENCE=$reference), log $log"
      grep -E 'WARNING: ThreadSanitizer|Failure|first mismatch|FAILED' "$log" | head -n 6
    fi
  done
else
  tail -n 30 "$tsanbuild/configure.log" "$tsanbuild/build.log" 2>/dev/null
  fail "threads: the ThreadSanitizer build failed"
fi

# 5. The error ids: each help file's list against what its module raised. (The
# README's table is held to the help files by tests/check_modules_complete.py.)
step "error ids: the help files against the ids raised"
cat "$out/matrix/ids_seen.txt" "$out/ids_sizes.txt" 2>/dev/null | sort -u >"$out/ids_raised.txt"
# The ids each help file lists in its error-id list (the lines
# "%     name:reason   when"), read as tests/check_modules_complete.py reads them.
python3 "$root/tests/check_modules_complete.py" --list-ids "$root" >"$out/ids_help.txt" ||
  fail "the help files' error ids could not be read"
for i in "${!modules[@]}"; do
  m=${modules[$i]}
  raised=$(grep "^$m:" "$out/ids_raised.txt")
  documented=$(grep "^$m:" "$out/ids_help.txt" | sort -u)
  if [ "$documented" = "$raised" ]; then
    pass
    echo "ids $m: the help file lists the $(echo "$raised" | grep -c .) ids raised"
  else
    fail "ids $m: help file $m.m and raised ids differ"
    echo "ids $m: the help file $m.m and the ids raised differ:"
    diff <(echo "$documented") <(echo "$raised") | grep '^[<>]' |
      sed 's/^</    only in the help file:/; s/^>/    raised, not in the help file:/'
  fi
done

if [ -n "${MEXKIT_PY_LAYOUT_CALLS:-}" ]; then
  step "NumPy layouts and aliases, $MEXKIT_PY_LAYOUT_CALLS calls (ASan + UBSan)"
  if [ -d "$build-sanitize/python/mexkit" ]; then
    preload="$(g++ -print-file-name=libasan.so):$(g++ -print-file-name=libstdc++.so)"
    if PYTHONPATH="$build-sanitize/python" LD_PRELOAD="$preload" \
       ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
       /usr/bin/python3 "$root/reliability/python_layouts.py" --calls "$MEXKIT_PY_LAYOUT_CALLS" \
         --seed "${MEXKIT_PY_LAYOUT_SEED:-1}" --every 10000; then
      pass
    else
      fail "python layouts: see above"
    fi
  else
    fail "python layouts: $build-sanitize/python/mexkit not built (cmake --preset sanitize)"
  fi
fi

step "done"
for f in "${failures[@]}"; do echo "FAILED: $f"; done
echo "reliability: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
