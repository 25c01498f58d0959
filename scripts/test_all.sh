#!/usr/bin/env bash
# Installs what is missing (scripts/install_deps.sh test), then builds and
# runs every test suite, in the order docs/reliability.md ("What the tests
# run") gives. The builds are the CMake presets release and sanitize
# (CMakePresets.json), the second run is the test preset reference.
# Usage: scripts/test_all.sh [build-dir-prefix]   (default: build)
# Environment: MEXKIT_JOBS, the job cap for builds and tests (default: the
# number of cores).
set -euo pipefail
source "$(dirname "$0")/lib.sh"
mexkit_help "$@"
root=$MEXKIT_ROOT
prefix=${1:-$root/build}
jobs=$(mexkit_jobs)

bash "$root/scripts/install_deps.sh" test

if ! command -v octave-cli >/dev/null 2>&1; then
  if [ -n "${CI:-}" ]; then
    echo "octave-cli is missing; in CI the Octave tests must run (scripts/install_deps.sh test installs Octave)." >&2
    exit 1
  fi
  echo "note: octave-cli not found; the Octave tests are skipped" >&2
fi

step "configure and build $prefix (Release, -Werror)"
cmake -S "$root" --preset release -B "$prefix" >/dev/null
cmake --build "$prefix" -j "$jobs"

step "tests: computations, stand-in host and Octave"
(cd "$root" && ctest --preset release --test-dir "$prefix" -j "$jobs")

step "tests again with the reference paths forced (MEXKIT_REFERENCE=1)"
(cd "$root" && ctest --preset reference --test-dir "$prefix" -j "$jobs")

step "configure and build $prefix-sanitize (ASan + UBSan)"
cmake -S "$root" --preset sanitize -B "$prefix-sanitize" >/dev/null
cmake --build "$prefix-sanitize" -j "$jobs"

step "tests under the sanitizers"
(cd "$root" && ctest --preset sanitize --test-dir "$prefix-sanitize" -j "$jobs")

if [ -f "$root/scripts/test_reliability.sh" ]; then
  step "reliability: bad-input matrix, fuzzing, valgrind, thread safety"
  bash "$root/scripts/test_reliability.sh" "$prefix"
fi

step "platforms: Windows x86-64 under wine, Linux arm64 under qemu"
bash "$root/scripts/test_platforms.sh" "$prefix"
