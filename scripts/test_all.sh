#!/usr/bin/env bash
# Installs what is missing (scripts/install_deps.sh test), then builds and
# runs every test suite, in the order docs/reliability.md ("What the tests
# run") gives, each one whatever became of the ones before it, and ends with
# one table: a line per suite with its counts. The builds are the CMake
# presets release and sanitize (CMakePresets.json).
# Usage: scripts/test_all.sh [build-dir-prefix]   (default: build)
# Every suite's output is shown as it runs and kept in
# <prefix>-logs/<suite>.log. A suite whose build failed is reported as not
# run. Exits 1 when any suite failed or did not run, 0 otherwise.
# Environment: MEXKIT_JOBS, the job cap for builds and tests (default: the
# number of cores).
set -uo pipefail
source "$(dirname "$0")/lib.sh"
mexkit_help "$@"
root=$MEXKIT_ROOT
prefix=${1:-$root/build}
jobs=$(mexkit_jobs)
logs=$prefix-logs

# The set-up is not a suite: without the tools every suite would fail, so a
# failed set-up stops here with install_deps' own message.
bash "$root/scripts/install_deps.sh" test || exit 1

if ! command -v octave-cli >/dev/null 2>&1; then
  if [ -n "${CI:-}" ]; then
    echo "octave-cli is missing; in CI the Octave tests must run (scripts/install_deps.sh test installs Octave)." >&2
    exit 1
  fi
  echo "note: octave-cli not found; the Octave tests are skipped" >&2
fi
rm -rf "$logs"
mkdir -p "$logs"

rows=()      # one table line per suite
failed=0

# The counts a suite's log ends with: ctest's "N% tests passed, F tests
# failed out of T" (with the skipped tests it listed), or a script's
# "LABEL: P passed, F failed". Prints "P passed, F failed[, S skipped]" or
# nothing when the log has neither.
suite_counts() {
  local log=$1 line total fails skipped
  line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
  if [ -n "$line" ]; then
    fails=$(echo "$line" | sed -E 's/.* ([0-9]+) tests? failed out of.*/\1/')
    total=$(echo "$line" | sed -E 's/.*out of ([0-9]+).*/\1/')
    skipped=$(grep -cE '^[[:space:]]*[0-9]+ - .*\(Skipped\)' "$log" || true)
    printf '%d passed, %d failed' "$((total - fails - skipped))" "$fails"
    [ "$skipped" -eq 0 ] || printf ', %d skipped' "$skipped"
    return
  fi
  grep -E '^[A-Za-z0-9_-]+: [0-9]+ passed, [0-9]+ failed' "$log" | tail -n 1 | sed -E 's/^[^:]*: //'
}

# run_suite NAME COMMAND...: runs COMMAND (its output shown and kept in
# NAME.log) and adds its line to the table.
run_suite() {
  local name=$1 log=$logs/$1.log start rc counts state
  shift
  step "$name"
  start=$(date +%s)
  "$@" 2>&1 | tee "$log"
  rc=${PIPESTATUS[0]}
  counts=$(suite_counts "$log")
  if [ "$rc" -eq 0 ]; then
    state=ok
  else
    state="FAILED (exit $rc)"
    failed=$((failed + 1))
  fi
  rows+=("$(printf '%-15s %-16s %6ss  %s' "$name" "$state" "$(($(date +%s) - start))" "${counts:--}")")
  return "$rc"
}

# not_run NAME WHY: a suite that could not start.
not_run() {
  rows+=("$(printf '%-15s %-16s %6s   %s' "$1" "NOT RUN" "-" "$2")")
  failed=$((failed + 1))
}

build_release() {
  cmake -S "$root" --preset release -B "$prefix" >/dev/null && cmake --build "$prefix" -j "$jobs"
}
build_sanitize() {
  cmake -S "$root" --preset sanitize -B "$prefix-sanitize" >/dev/null &&
    cmake --build "$prefix-sanitize" -j "$jobs"
}
in_root() { (cd "$root" && "$@"); }

if run_suite build build_release; then
  run_suite release in_root ctest --preset release --test-dir "$prefix" -j "$jobs"
  run_suite reference in_root ctest --preset reference --test-dir "$prefix" -j "$jobs"
else
  not_run release "the Release build failed (see build.log)"
  not_run reference "the Release build failed (see build.log)"
fi

if run_suite sanitize-build build_sanitize; then
  run_suite sanitize in_root ctest --preset sanitize --test-dir "$prefix-sanitize" -j "$jobs"
else
  not_run sanitize "the sanitizer build failed (see sanitize-build.log)"
fi

if [ -f "$prefix/CMakeCache.txt" ] && [ -f "$logs/release.log" ]; then
  run_suite reliability bash "$root/scripts/test_reliability.sh" "$prefix"
  run_suite platforms bash "$root/scripts/test_platforms.sh" "$prefix"
else
  not_run reliability "needs the Release build, which failed"
  not_run platforms "needs the Release build, which failed"
fi

echo
echo "==> summary (logs in $logs)"
printf '%-15s %-16s %7s  %s\n' suite result time counts
printf '%s\n' "${rows[@]}"
if [ "$failed" -gt 0 ]; then
  echo "test_all: $failed of ${#rows[@]} suites failed or did not run"
  exit 1
fi
echo "test_all: all ${#rows[@]} suites passed"
