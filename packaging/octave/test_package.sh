#!/usr/bin/env bash
# Checks the Octave package from end to end, in WORKDIR (emptied first):
#   1. packs the working tree as it is on disk (uncommitted edits included,
#      so that they are tested; scripts/make_release.sh packs only a clean
#      commit) and checks the tarball's layout;
#   2. with HOME pointed at an empty folder: pkg install -local, pkg load, every
#      module's %! tests, the help examples, pkg test, pkg unload and
#      pkg uninstall (test_package.m), then checks that HOME holds nothing of
#      the package;
#   3. installs a copy with a source that does not compile and checks that the
#      compiler's message reaches the user;
#   4. runs the package's make with a mkoctfile that does not exist and checks
#      for a one-line reason.
# Every Octave run here goes through mexkit_octave (scripts/lib.sh): no
# history file, and a run that ends well but prints "error:" fails.
# Usage: test_package.sh WORKDIR [OCTAVE_CLI]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/lib.sh"
mexkit_help "$@"
root=$MEXKIT_ROOT
[ $# -ge 1 ] || { echo "usage: test_package.sh WORKDIR [OCTAVE_CLI]" >&2; exit 2; }
work=$1
export MEXKIT_OCTAVE_CLI=${2:-octave-cli}
fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
# pkg builds with as many jobs as nproc allows, which OMP_NUM_THREADS bounds.
export OMP_NUM_THREADS=${OMP_NUM_THREADS:-$(mexkit_jobs 2)}
run_octave() {  # HOME, then mexkit_octave's arguments; XDG folders would bypass HOME
  local home=$1
  shift
  mkdir -p "$home"
  (cd "$home" && unset XDG_DATA_HOME XDG_CONFIG_HOME XDG_CACHE_HOME OCTAVE_HOME &&
     HOME="$home" mexkit_octave "$@")
}

step "pack the working tree"
if changed=$(git -C "$root" status --porcelain 2>/dev/null) && [ -n "$changed" ]; then
  echo "note: packing uncommitted changes too ($(printf '%s\n' "$changed" | wc -l) paths differ from HEAD)"
fi
bash "$here/pack.sh" "$root" "$work/dist" > "$work/pack.log" || { cat "$work/pack.log"; fail "pack.sh failed"; }
head -n 1 "$work/pack.log"; tail -n 1 "$work/pack.log"
tarball=$(ls "$work"/dist/mexkit-*.tar.gz)
version=${tarball##*/mexkit-}
version=${version%.tar.gz}
tar -tzf "$tarball" > "$work/contents.txt"
names=$(tar -xzOf "$tarball" mexkit/INDEX | sed -n 's/^ \+//p')
for f in DESCRIPTION COPYING INDEX NEWS src/Makefile src/mexkit.mk inst/Contents.m \
         $(printf 'inst/%s.m ' $names); do
  grep -qx "mexkit/$f" "$work/contents.txt" || fail "the package lacks mexkit/$f"
done
tar -xzOf "$tarball" mexkit/DESCRIPTION | grep -qx "Version: $version" ||
  fail "DESCRIPTION does not carry version $version"
echo "layout: DESCRIPTION, COPYING, INDEX, NEWS, src/Makefile, inst/ with $(echo $names | wc -w) help files"

step "pkg install, load, test, unload, uninstall (HOME=$work/home)"
# Every pkg call here is -local; the global package list must stay as it is.
global_list=$(run_octave "$work/home-query" "disp (pkg ('global_list'))")
global_before=$(cat "$global_list" 2>/dev/null | md5sum)
MEXKIT_PKG_TARBALL=$tarball MEXKIT_PKG_VERSION=$version MEXKIT_PKG_TESTS=$root/tests \
  run_octave "$work/home" -p "$here" \
    "test_package(getenv('MEXKIT_PKG_TARBALL'), getenv('MEXKIT_PKG_VERSION'), getenv('MEXKIT_PKG_TESTS'))" ||
  fail "the package test in Octave failed"
left=$(find "$work/home" -iname '*mexkit*')
[ -z "$left" ] || fail "pkg uninstall left: $left"
list=$(find "$work/home" -name octave_packages)
if [ -n "$list" ] && grep -q mexkit $list; then fail "the package list $list still names mexkit"; fi
[ "$(cat "$global_list" 2>/dev/null | md5sum)" = "$global_before" ] ||
  fail "the global package list $global_list changed"
echo "left in HOME after uninstall (pkg's own folders and list, no mexkit files):"
(cd "$work/home" && find . -mindepth 1 | sort | sed 's/^/  /')

step "a source that does not compile: pkg install shows the compiler's message"
mkdir -p "$work/broken"
tar -xzf "$tarball" -C "$work/broken"
first=$(sed -n 's/^ \+//p' "$work/broken/mexkit/INDEX" | head -n 1)
dir=$(sed -n "s/^${first}_DIR := //p" "$work/broken/mexkit/src/mexkit.mk")
source_file=$(ls "$work/broken/mexkit/src/$dir"/*.cpp | head -n 1)
sed -i '1i #error this line stops the build on purpose' "$source_file"
tar -czf "$work/broken.tar.gz" -C "$work/broken" mexkit
if MEXKIT_PKG_TARBALL=$work/broken.tar.gz \
   run_octave "$work/home-broken" "pkg('install', '-local', getenv('MEXKIT_PKG_TARBALL'))" \
     > "$work/broken.log" 2>&1; then
  fail "pkg install of a package that does not compile succeeded"
fi
grep -q "error: #error this line stops the build on purpose" "$work/broken.log" ||
  { cat "$work/broken.log"; fail "the compiler's message is not in pkg install's output"; }
grep -q "error running 'make'" "$work/broken.log" ||
  { cat "$work/broken.log"; fail "pkg install gave no error for the failed build"; }
[ -z "$(find "$work/home-broken" -iname '*mexkit*')" ] || fail "a failed install left files behind"
[ "$(cat "$global_list" 2>/dev/null | md5sum)" = "$global_before" ] ||
  fail "the global package list $global_list changed"
grep -m 1 "error: #error" "$work/broken.log"

step "no mkoctfile: one line"
if make -C "$work/broken/mexkit/src" --no-print-directory MKOCTFILE="$work/no-mkoctfile" \
     > "$work/nomkoctfile.log" 2>&1; then
  fail "make succeeded without mkoctfile"
fi
[ "$(wc -l < "$work/nomkoctfile.log")" -eq 1 ] && grep -q "was not found" "$work/nomkoctfile.log" ||
  { cat "$work/nomkoctfile.log"; fail "expected one line that names the missing mkoctfile"; }
cat "$work/nomkoctfile.log"

echo
echo "package test passed: mexkit $version"
