#!/usr/bin/env bash
# Writes the release files into dist/ from the committed tree:
#   dist/mexkit-<version>.tar.gz         the Octave package
#                                        (pkg install dist/mexkit-<version>.tar.gz)
#   dist/mexkit-<version>-win64.zip      the .mexw64 plug-ins (MinGW-w64)
#   dist/mexkit-<version>-glnxa64.tar.gz the .mexa64 plug-ins (g++, built
#                                        against the stand-in's libmx.so and
#                                        libmex.so)
# Each archive holds one folder mexkit-<version>-<platform>/ with mexkit/
# (the folder to put on MATLAB's path: plug-ins, help files, Contents.m),
# tests/ (the MATLAB test suite), LICENSE, NOTICE, README.txt (how it was
# built, with the compiler and its version, what was tested), VERIFY.txt (the
# suite against these plug-ins in two MATLAB commands) and SHA256SUMS.
# The Windows plug-ins may import only KERNEL32.dll, msvcrt.dll, libmx.dll
# and libmex.dll; the Linux ones only libc, libm, libmx.so and libmex.so, and
# no glibc version newer than 2.28: the archive is not written otherwise.
# Refuses to run when the working tree has changes or untracked files, so
# that the release is exactly the commit it names. Builds in a temporary
# copy of the commit; needs what scripts/install_deps.sh release installs
# (cmake, g++, g++-mingw-w64-x86-64-posix, wine, zip, ...). A user who
# wants the Octave package only: scripts/install_octave_package.sh.
#
# Usage: bash scripts/make_release.sh
#        bash scripts/make_release.sh --archives LINUX_DIR WINDOWS_DIR OUTDIR
#          packs the two archives from the plug-ins in LINUX_DIR (.mexa64)
#          and WINDOWS_DIR (.mexw64), with the help files of this working
#          tree as it is, into OUTDIR (tests/release/test_archives.sh)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
root=$MEXKIT_ROOT
die() { echo "make_release: $*" >&2; exit 1; }

usage() { sed -n '2,25p' "$0" | sed 's/^# \{0,1\}//'; }

version_of() {  # SOURCE: the version of project(mexkit VERSION x.y.z ...)
  sed -n 's/^project(mexkit VERSION \([0-9][0-9.]*\)[ )].*/\1/p' "$1/CMakeLists.txt"
}

# pack_archive SOURCE PLUGIN_DIR SUFFIX PLATFORM OUTDIR BUILT_WITH TESTED
pack_archive() {
  local src=$1 plugins=$2 suffix=$3 platform=$4 out=$5 built=$6 tested=$7
  local version name stage top f base folder help functions modules calls
  version=$(version_of "$src")
  [ -n "$version" ] || die "no 'project(mexkit VERSION x.y.z ...)' line in $src/CMakeLists.txt"
  name=mexkit-$version-$platform
  stage=$(mktemp -d)
  top=$stage/$name
  mkdir -p "$top/mexkit"
  # The modules of modules.txt are the plug-ins the archive must hold, each
  # with its help file.
  modules=$(mexkit_modules "$src/modules.txt") || die "cannot read $src/modules.txt"
  while read -r base folder; do
    f=$plugins/$base$suffix
    [ -f "$f" ] || die "$f is missing: modules.txt lists $base"
    help=$src/$folder/$base.m
    [ -f "$help" ] || die "no help file $folder/$base.m in $src"
    cp "$f" "$help" "$top/mexkit/"
  done <<<"$modules"
  functions=$(cut -d' ' -f1 <<<"$modules" | mexkit_english_list)
  calls=$(printf 'and call %s; "help Contents" lists them and "help %s" (and so on) describes each one.\n' \
            "$functions" "$(head -n 1 <<<"$modules" | cut -d' ' -f1)" | fold -s -w 72 | sed 's/ *$//')
  # The worked example, under names that cannot meet another toolbox's.
  cp "$src"/example/mexkitExample*.m "$top/mexkit/"
  cp "$src/Contents.m" "$top/mexkit/"
  cp "$src/LICENSE" "$src/NOTICE" "$top/"
  # The MATLAB test suite, to run against the plug-ins of mexkit/: the files of
  # tests/matlab, and in tests/support what they call besides the modules
  # (the worked example's chain, the bit comparisons, and every .m file of a
  # module folder but its help file: the loop references and the case lists).
  mkdir -p "$top/tests/matlab" "$top/tests/support"
  cp "$src"/tests/matlab/* "$top/tests/matlab/"
  cp "$src"/example/*.m "$src"/host/testing/matlab/*.m "$top/tests/support/"
  while read -r base folder; do
    for f in "$src/$folder"/*.m; do
      [ -f "$f" ] && [ "$(basename "$f")" != "$base.m" ] && cp "$f" "$top/tests/support/"
    done
  done <<<"$modules"
  cat > "$top/VERIFY.txt" <<TEXT
To run mexkit's MATLAB test suite against the plug-ins of this folder, start
MATLAB, cd into this folder ($name) and run these two commands:

addpath(fullfile(pwd, 'mexkit'), fullfile(pwd, 'tests', 'matlab'), fullfile(pwd, 'tests', 'support'))
results = runtests(fullfile(pwd, 'tests', 'matlab')); requireTestsRan(results, 'tests/matlab'); disp(table(results))

The second prints "matlab-tests: N passed, M failed, K skipped" and raises an
error when no test ran, none passed or one failed. A test that MATLAB filters
(skipped) is one this MATLAB cannot run here, e.g. an array of 2^31 columns
it does not hand to a plug-in; the reason is in the test's output.
TEXT
  cat > "$top/README.txt" <<TEXT
mexkit $version for MATLAB, $platform ($suffix)

Put the folder mexkit on MATLAB's path, for example
    addpath('/path/to/$name/mexkit')
$calls
mexkitExample runs them as one chain on a picture and draws a figure
(mexkitExample('Figure', 'out.png') saves it).

How it was built: $built
What was tested: $tested
MATLAB itself has not loaded these plug-ins yet: they were built and run
without MATLAB, against a stand-in of MATLAB's libmx and libmex that
implements the same calls. SHA256SUMS holds the SHA-256 sum of every other
file of this folder (sha256sum -c SHA256SUMS checks them).
TEXT
  ( cd "$top" && find . -type f ! -name SHA256SUMS | sed 's|^\./||' | LC_ALL=C sort |
      xargs sha256sum > SHA256SUMS )
  mkdir -p "$out"
  local date_stamp
  date_stamp=$(git -C "$src" log -1 --format=%cI 2>/dev/null || echo 2026-01-01T00:00:00Z)
  case "$platform" in
    win64)
      rm -f "$out/$name.zip"
      ( cd "$stage" && find "$name" -exec touch -d "$date_stamp" {} + &&
        find "$name" -type f | LC_ALL=C sort | zip -X -q "$out/$name.zip" -@ )
      echo "make_release: wrote $out/$name.zip"
      ;;
    *)
      ( cd "$stage" && tar --owner=0 --group=0 --numeric-owner --mtime="$date_stamp" --sort=name \
          -czf "$out/$name.tar.gz" "$name" )
      echo "make_release: wrote $out/$name.tar.gz"
      ;;
  esac
  sed 's/^/  /' "$top/SHA256SUMS"
  rm -rf "$stage"
}

# check_plugins SOURCE LINUX_DIR WINDOWS_DIR: the plug-ins need what a
# MATLAB user has and nothing else.
check_plugins() {
  local src=$1 linux=$2 windows=$3
  bash "$src/tests/release/check_linux_plugins.sh" "$linux"/*.mexa64 ||
    die "the Linux plug-ins in $linux need more than glibc 2.28, libm, libmx.so and libmex.so"
  bash "$src/host/tests/check_plugin_symbols.sh" pe x86_64-w64-mingw32-objdump "$windows"/*.mexw64 ||
    die "the Windows plug-ins in $windows fail the plug-in check"
}

compiler_of() {  # BUILD_DIR: the C++ compiler CMake used there, with its version;
                 # for MinGW-w64 also its runtime's and its assembler's
  local cxx macros as
  cxx=$(sed -n 's/^set(CMAKE_CXX_COMPILER "\(.*\)")$/\1/p' "$1"/CMakeFiles/*/CMakeCXXCompiler.cmake \
        2>/dev/null | head -n 1)
  [ -n "$cxx" ] && [ -x "$cxx" ] ||
    die "cannot tell which C++ compiler built $1 (no CMakeFiles/*/CMakeCXXCompiler.cmake naming one)"
  macros=$(echo '#include <stdio.h>' | "$cxx" -x c++ -E -dM - 2>/dev/null)
  macro() { sed -n "s/^#define $1 //p" <<< "$macros" | head -n 1; }
  [ -n "$(macro __GNUC__)" ] || die "$cxx does not say its GCC version (__GNUC__)"
  printf '%s, GCC %s.%s.%s' "$(basename "$cxx")" "$(macro __GNUC__)" "$(macro __GNUC_MINOR__)" \
         "$(macro __GNUC_PATCHLEVEL__)"
  if [ -n "$(macro __MINGW64_VERSION_MAJOR)" ]; then
    as=${cxx%g++*}as
    printf ', MinGW-w64 runtime %s.%s.%s' "$(macro __MINGW64_VERSION_MAJOR)" \
           "$(macro __MINGW64_VERSION_MINOR)" "$(macro __MINGW64_VERSION_BUGFIX)"
    [ -x "$as" ] && printf ', %s' "$("$as" --version | head -n 1)"
  fi
  echo
}

archives() {  # SOURCE LINUX_DIR WINDOWS_DIR OUTDIR [LINUX_BUILD WINDOWS_BUILD]
  local src=$1 linux=$2 windows=$3 out=$4
  local linux_cc windows_cc
  linux_cc=$(compiler_of "${5:-$linux/..}")
  windows_cc=$(compiler_of "${6:-$windows/..}")
  check_plugins "$src" "$linux" "$windows"
  pack_archive "$src" "$linux" .mexa64 glnxa64 "$out" \
    "$linux_cc on Linux x86-64, C++17, -O3 -ffp-contract=off -fno-fast-math,
-fno-exceptions, linked against the stand-in's libmx.so and libmex.so with
libgcc linked in and no libstdc++. They ask for no glibc symbol version
newer than 2.28 (RHEL 8); they have not been run on a glibc that old." \
    "every module's results, bit for bit, against literal reference loops,
and its error checks, through the stand-in host; the worked example's chain
from the plug-ins of this archive, unpacked, bit for bit against the
project's own Linux build; the libraries and glibc versions they need."
  pack_archive "$src" "$windows" .mexw64 win64 "$out" \
    "$windows_cc, C++17, -O3 -ffp-contract=off -fno-fast-math
-D__USE_MINGW_ANSI_STDIO=1 -Wa,-muse-unaligned-vector-move, linked
statically (no MinGW runtime DLL), importing only KERNEL32.dll, msvcrt.dll,
libmx.dll and libmex.dll; log bound so that a negative argument gives the
processor's default NaN, as on Linux." \
    "every module's tests through the stand-in host under wine, with the
AVX2 and the reference paths; pairwiseWeights mode 3 on the MATLAB suite's
cases, bit for bit against its loops, NaN signs included; the worked
example's chain from the plug-ins of this archive, unpacked, under wine, bit
for bit against the Linux build."
}

if [ "${1:-}" = "--help" ] || [ "${1:-}" = "-h" ]; then
  usage
  exit 0
fi
if [ "${1:-}" = "--archives" ]; then
  [ $# -eq 4 ] || { usage >&2; exit 2; }
  archives "$root" "$2" "$3" "$4"
  exit 0
fi
[ $# -eq 0 ] || { usage >&2; exit 2; }

git rev-parse --is-inside-work-tree >/dev/null 2>&1 ||
  { echo "make_release: $root is not a git working tree" >&2; exit 1; }
dirty=$(git status --porcelain --untracked-files=normal)
if [ -n "$dirty" ]; then
  echo "make_release: the working tree is not clean; commit or remove these first:" >&2
  printf '%s\n' "$dirty" | sed 's/^/  /' >&2
  exit 1
fi
for tool in cmake g++ make x86_64-w64-mingw32-g++-posix wine zip unzip sha256sum; do
  command -v "$tool" >/dev/null 2>&1 ||
    die "$tool is missing; bash scripts/install_deps.sh release installs what this script needs"
done

commit=$(git rev-parse --short HEAD)
export_dir=$(mktemp -d)
trap 'rm -rf "$export_dir"' EXIT
echo "make_release: packing commit $commit"
src=$export_dir/src
mkdir -p "$src"
git archive --format=tar HEAD | tar -x -C "$src"
bash "$root/packaging/octave/pack.sh" "$src" "$root/dist"

jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 4 ] && jobs=4
build_plugins() {  # NAME [cmake options]: the plug-ins of the commit, Release
  local dir=$export_dir/build-$1 start=$SECONDS
  shift
  echo "make_release: building the $(basename "$dir" | sed 's/^build-//') plug-ins ..."
  cmake -S "$src" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DMEXKIT_TESTS=OFF -DMEXKIT_OCTAVE=OFF \
        -DMEXKIT_MATLAB=OFF -DMEXKIT_EXAMPLE_PNG=OFF "$@" \
        > "$dir.log" 2>&1 && cmake --build "$dir" -j "$jobs" >> "$dir.log" 2>&1 ||
    { tail -n 30 "$dir.log" >&2; die "the build in $dir failed"; }
  echo "make_release: ... done in $((SECONDS - start)) s"
}
mkdir -p "$export_dir/build-linux" "$export_dir/build-windows"
build_plugins linux
build_plugins windows -DCMAKE_TOOLCHAIN_FILE="$src/cmake/toolchains/mingw-w64-x86_64.cmake"
archives "$src" "$export_dir/build-linux/standin" "$export_dir/build-windows/standin" "$root/dist" \
         "$export_dir/build-linux" "$export_dir/build-windows"
echo "make_release: testing the archives as a user unpacks them ..."
WINEPREFIX=$export_dir/wineprefix bash "$src/tests/release/test_archives.sh" \
  "$export_dir/build-linux" "$export_dir/build-windows" "$export_dir/archive-test" "$root/dist" ||
  die "the archives in dist/ failed their test (above)"
echo "make_release: dist/ now holds:"
( cd "$root/dist" && sha256sum -- *.tar.gz *.zip | sed 's/^/  /' )
