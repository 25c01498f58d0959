#!/usr/bin/env bash
# Runs every module's libFuzzer target (ASan + UBSan, the real stand-in
# plug-ins) for a bounded time, all targets at once.
# Usage: scripts/fuzz.sh [seconds-per-target]      (default 20)
# Environment:
#   MEXKIT_JOBS         job cap of the build (default: the number of cores)
#   MEXKIT_FUZZ_BUILD   build folder (default <repo>/build-rel-fuzz)
#   MEXKIT_MODULES      module folders to build (default: every module)
#   MEXKIT_FUZZ_MERGE=1 afterwards, merge inputs that add coverage into the
#                       kept corpus <folder>/reliability/corpus/ of the module; an
#                       input that found a fault is kept there by hand as
#                       regression-<what>, so every later run replays it
# The kept corpus (regression inputs included) is replayed at the start of
# every run; new inputs go to <build>/fuzz-work/<module>/, and a failing input
# is saved as <build>/fuzz-findings/<module>-crash-*. Prints the executions per
# target and exits non-zero when any target found a fault. The same build also
# has reliability/reliability_sizes (arrays too large to allocate), which
# scripts/test_reliability.sh runs. To read a finding:
#   FUZZ_PRINT=1 <build>/reliability/fuzz_<module> <input>     (prints the call)
set -uo pipefail
source "$(dirname "$0")/lib.sh"
mexkit_help "$@"
root=$MEXKIT_ROOT
seconds=${1:-20}
build=${MEXKIT_FUZZ_BUILD:-$root/build-rel-fuzz}
jobs=$(mexkit_jobs)

# clang with its libFuzzer and sanitizer runtimes (Debian: clang, libclang-rt-14-dev).
have_fuzzer() {
  command -v clang++ >/dev/null 2>&1 || return 1
  local probe
  probe=$(mktemp -d)
  printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' \
    >"$probe/p.cpp"
  clang++ -fsanitize=fuzzer,address,undefined "$probe/p.cpp" -o "$probe/p" >/dev/null 2>&1
  local rc=$?
  rm -rf "$probe"
  return $rc
}
if ! have_fuzzer; then
  bash "$root/scripts/install_deps.sh" fuzz || true
  if ! have_fuzzer; then
    echo "fuzz: clang++ with -fsanitize=fuzzer is not available (Debian: clang libclang-rt-14-dev)" >&2
    exit 1
  fi
fi

mkdir -p "$build"
step "configure and build $build (clang, ASan + UBSan, libFuzzer)"
CC=clang CXX=clang++ cmake -S "$root/reliability/standalone" -B "$build" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMEXKIT_WERROR=ON -DMEXKIT_SANITIZE=ON \
  -DMEXKIT_OCTAVE=OFF -DMEXKIT_RELIABILITY_FUZZ=ON "-DMEXKIT_MODULES=${MEXKIT_MODULES:-}" \
  >"$build/configure.log" 2>&1 || { cat "$build/configure.log"; exit 1; }
cmake --build "$build" -j "$jobs" --target reliability_fuzz reliability_sizes >"$build/build.log" 2>&1 ||
  { tail -n 40 "$build/build.log"; exit 1; }

targets=()
for exe in "$build"/reliability/fuzz_*; do
  [ -x "$exe" ] && targets+=("$(basename "$exe" | sed 's/^fuzz_//')")
done
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz: no targets were built" >&2
  exit 1
fi

rm -rf "$build/fuzz-findings"
mkdir -p "$build/fuzz-findings"
step "fuzzing ${targets[*]} for ${seconds} s each"
# The kept corpus of each module: <folder>/reliability/corpus/.
corpus_of() { echo "$root/$(mexkit_module_folder "$1")/reliability/corpus"; }
for m in "${targets[@]}"; do
  mkdir -p "$build/fuzz-work/$m" "$(corpus_of "$m")"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:allocator_may_return_null=0 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$build/reliability/fuzz_$m" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$build/fuzz-findings/$m-" \
      "$build/fuzz-work/$m" "$(corpus_of "$m")" \
      >"$build/fuzz-$m.log" 2>&1 &
  echo $! >"$build/fuzz-$m.pid"
done

failed=0
for m in "${targets[@]}"; do
  wait "$(cat "$build/fuzz-$m.pid")"
  rc=$?
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/fuzz-$m.log" | grep -o '[0-9]*$' | head -n 1)
  corpus=$(find "$(corpus_of "$m")" -type f | wc -l)
  accepted=$(grep -o 'fuzz tally: [0-9]* calls accepted' "$build/fuzz-$m.log" | grep -o '[0-9]*')
  if [ "$rc" -eq 0 ]; then
    printf 'fuzz %-18s ok: %s executions in %s s, %s of them accepted (kept corpus %s inputs)\n' \
      "$m" "${runs:-?}" "$seconds" "${accepted:-?}" "$corpus"
  else
    failed=$((failed + 1))
    printf 'fuzz %-18s FAILED (exit %s) after %s executions; log %s\n' "$m" "$rc" "${runs:-?}" \
      "$build/fuzz-$m.log"
    grep -E '^\*\*\* .*fuzz check failed|ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:|SUMMARY' \
      "$build/fuzz-$m.log" | head -n 5 | sed 's/^/    /'
    ls "$build/fuzz-findings/$m-"* 2>/dev/null | sed 's/^/    input: /'
  fi
  if [ "${MEXKIT_FUZZ_MERGE:-0}" = 1 ] && [ "$rc" -eq 0 ]; then
    "$build/reliability/fuzz_$m" -merge=1 "$(corpus_of "$m")" "$build/fuzz-work/$m" \
      >"$build/fuzz-$m.merge.log" 2>&1
  fi
done
echo "fuzz: ${#targets[@]} targets, $(( ${#targets[@]} - failed )) passed, $failed failed"
[ "$failed" -eq 0 ]
