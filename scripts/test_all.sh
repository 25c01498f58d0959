#!/usr/bin/env bash
# Installs what is missing (scripts/install_deps.sh test), then builds and
# runs every test suite:
#   1. the Release build, warnings as errors: the computations, the plug-ins
#      through the stand-in host, and the Octave tests when octave-cli exists;
#   2. the same stand-in tests again with the reference paths forced
#      (MEXKIT_REFERENCE=1), so both paths are exercised end to end;
#   3. a sanitizer build (AddressSanitizer + UndefinedBehaviorSanitizer);
#   4. the reliability suite;
#   5. the platform runs (scripts/test_platforms.sh): Windows x86-64 under
#      wine and Linux arm64 under qemu, compared with this build.
# Usage: scripts/test_all.sh [build-dir-prefix]   (default: build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
prefix=${1:-$root/build}
jobs=$(nproc 2>/dev/null || echo 2)
step() { printf '\n==> %s\n' "$*"; }

bash "$root/scripts/install_deps.sh" test

if ! command -v octave-cli >/dev/null 2>&1; then
  if [ -n "${CI:-}" ]; then
    echo "octave-cli is missing; in CI the Octave tests must run (scripts/install_deps.sh test installs Octave)." >&2
    exit 1
  fi
  echo "note: octave-cli not found; the Octave tests are skipped" >&2
fi

step "configure and build $prefix (Release, -Werror)"
cmake -S "$root" -B "$prefix" -DCMAKE_BUILD_TYPE=Release -DMEXKIT_WERROR=ON >/dev/null
cmake --build "$prefix" -j "$jobs"

step "tests: computations, stand-in host and Octave"
ctest --test-dir "$prefix" --output-on-failure -j "$jobs"

step "tests again with the reference paths forced (MEXKIT_REFERENCE=1)"
MEXKIT_REFERENCE=1 ctest --test-dir "$prefix" --output-on-failure -j "$jobs" -L standin

step "configure and build $prefix-sanitize (ASan + UBSan)"
cmake -S "$root" -B "$prefix-sanitize" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMEXKIT_WERROR=ON \
      -DMEXKIT_SANITIZE=ON -DMEXKIT_OCTAVE=OFF >/dev/null
cmake --build "$prefix-sanitize" -j "$jobs"

step "tests under the sanitizers"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$prefix-sanitize" --output-on-failure -j "$jobs"

if [ -f "$root/scripts/test_reliability.sh" ]; then
  step "reliability: bad-input matrix, fuzzing, valgrind, thread safety"
  bash "$root/scripts/test_reliability.sh" "$prefix"
fi

step "platforms: Windows x86-64 under wine, Linux arm64 under qemu"
bash "$root/scripts/test_platforms.sh" "$prefix"
