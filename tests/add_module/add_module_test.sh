#!/usr/bin/env bash
# A new module is one folder and one line of modules.txt. In WORKDIR (emptied
# first) this test:
#   1. copies the source tree as it is on disk (no build folders, no .git),
#      copies pack_map_stack/ there as pack_map_trial/, renamed throughout
#      (function packMapTrial: file names, identifiers, error ids, help), adds
#      "packMapTrial pack_map_trial" to modules.txt, and checks that no other
#      file of the copy differs from the tree;
#   2. configures the copy (tests off) and builds the new module's stand-in
#      and Octave plug-ins;
#   3. calls the copy's stand-in plug-in beside the original one: the same
#      bits, the same errors under the new name;
#   4. runs the new function in Octave: its help, its %! tests, and the same
#      result as packMapStack;
#   5. build_modules of the copy builds it with the others, and it runs from
#      there;
#   6. the Octave package of the copy carries it (INDEX, help, sources,
#      mexkit.mk), and the package's make builds it.
# Usage: add_module_test.sh WORKDIR BUILD-DIR TWIN-CHECK
#   BUILD-DIR   the tree's own configured build (its stand-in and Octave
#               plug-ins of packMapStack are the originals compared with)
#   TWIN-CHECK  the twin_plugin_check program of that build
set -euo pipefail
source "$(dirname "$0")/../../scripts/lib.sh"
mexkit_help "$@"
root=$MEXKIT_ROOT
[ $# -eq 3 ] || { echo "usage: add_module_test.sh WORKDIR BUILD-DIR TWIN-CHECK" >&2; exit 2; }
work=$1
build=$(cd "$2" && pwd)
twin=$3
fail() { echo "FAIL: $*" >&2; exit 1; }
from=packMapStack from_dir=pack_map_stack from_upper=PACK_MAP_STACK from_title=PACKMAPSTACK
to=packMapTrial to_dir=pack_map_trial to_upper=PACK_MAP_TRIAL to_title=PACKMAPTRIAL
jobs=$(mexkit_jobs 2)

rm -rf "$work"
mkdir -p "$work/src"
work=$(cd "$work" && pwd)
src=$work/src

step "copy the tree, add $to as a copy of $from"
tar -C "$root" --exclude=./.git --exclude=./build --exclude='./build-*' -cf - . | tar -C "$src" -xf -
cp -r "$root/$from_dir" "$src/$to_dir"
find "$src/$to_dir" -depth \( -name "*$from*" -o -name "*$from_dir*" \) | while read -r f; do
  base=$(basename "$f")
  base=${base//$from/$to}
  mv "$f" "$(dirname "$f")/${base//$from_dir/$to_dir}"
done
find "$src/$to_dir" -type f -print0 | xargs -0 sed -i -e "s/$from/$to/g" -e "s/$from_dir/$to_dir/g" \
  -e "s/$from_upper/$to_upper/g" -e "s/$from_title/$to_title/g"
if grep -rIl -e "$from" -e "$from_dir" -e "$from_upper" "$src/$to_dir"; then
  fail "the copy still names $from"
fi
printf '%s %s\n' "$to" "$to_dir" >>"$src/modules.txt"
# Nothing but modules.txt and the new folder differs from the tree.
changed=$(diff -rq --exclude=.git --exclude=build --exclude='build-*' "$root" "$src" | grep -v "^Only in $src: $to_dir\$" |
          grep -v "^Files $root/modules.txt and $src/modules.txt differ\$" || true)
[ -z "$changed" ] || fail "the copy differs from the tree elsewhere too:
$changed"
echo "the copy differs from the tree in modules.txt and $to_dir/ only"

step "configure the copy and build $to's plug-ins"
cmake -S "$src" -B "$work/build" -DCMAKE_BUILD_TYPE=Release -DMEXKIT_WERROR=ON -DMEXKIT_TESTS=OFF \
  >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; fail "the copy does not configure"; }
cmake --build "$work/build" -j "$jobs" --target "${to}_standin" "${to}_octave" \
  >"$work/build.log" 2>&1 || { tail -n 40 "$work/build.log"; fail "the copy's $to does not build"; }
copy_plugin=$(ls "$work/build/standin/$to".mex*)
orig_plugin=$(ls "$build/standin/$from".mex*)
[ -f "$work/build/octave/$to.mex" ] || fail "no Octave plug-in $work/build/octave/$to.mex"
[ -f "$work/build/octave/$to.m" ] || fail "no help file beside the Octave plug-in"

step "$to through the stand-in host, beside $from"
"$twin" "$orig_plugin" "$copy_plugin" "$to"

step "$to in Octave: help, %! tests, the same result as $from"
MEXKIT_COPY_OCTAVE=$work/build/octave mexkit_octave -p "$build/octave" -p "$work/build/octave" "
  name = '$to';
  assert(strcmp(which(name), fullfile(getenv('MEXKIT_COPY_OCTAVE'), [name '.mex'])));
  assert(! isempty(strfind(help(name), '$to(stack, sizes)')));
  [passed, total] = test(name, 'quiet');
  assert(total > 0 && passed == total, '%d of %d %%! tests of %s pass', passed, total, name);
  stack = reshape(1:24, 4, 3, 2) / 7;
  assert(isequal($to(stack, [4 3; 2 2]), $from(stack, [4 3; 2 2])));
  try
    $to(stack);
    error('no error');
  catch err
    assert(err.identifier, '$to:notEnoughInputs');
  end
  printf('%s: help, %d of %d %%! tests, same result as %s\n', name, passed, total, '$from');" ||
  fail "$to does not run in Octave"

step "build_modules of the copy builds $to with the others"
MEXKIT_COPY_OUT=$work/toolbox mexkit_octave -p "$src" "
  assert(build_modules(getenv('MEXKIT_COPY_OUT')), 'build_modules did not build every module');" \
  >"$work/build_modules.log" 2>&1 || { cat "$work/build_modules.log"; fail "build_modules failed"; }
grep -E "^  $to +built\$" "$work/build_modules.log" || { cat "$work/build_modules.log"; fail "build_modules did not build $to"; }
MEXKIT_COPY_OUT=$work/toolbox mexkit_octave -p "$work/toolbox" "
  assert(strcmp(fileparts(which('$to')), getenv('MEXKIT_COPY_OUT')));
  assert(! isempty(help('$to')));
  assert(isequal($to([1 2 3 4], [2 1; 1 1]), [1; 2; 3]));
  disp('$to runs from build_modules'' folder');" || fail "$to from build_modules' folder does not run"

step "the Octave package of the copy carries $to"
bash "$src/packaging/octave/pack.sh" "$src" "$work/dist" >"$work/pack.log" || { cat "$work/pack.log"; fail "pack.sh failed"; }
head -n 1 "$work/pack.log"
tarball=$(ls "$work"/dist/mexkit-*.tar.gz)
mkdir -p "$work/package"
tar -xzf "$tarball" -C "$work/package"
pkgdir=$work/package/mexkit
grep -qx " $to" "$pkgdir/INDEX" || fail "the package's INDEX does not list $to"
[ -f "$pkgdir/inst/$to.m" ] || fail "the package has no inst/$to.m"
grep -qx "${to}_DIR := $to_dir" "$pkgdir/src/mexkit.mk" || fail "mexkit.mk has no ${to}_DIR"
grep -q "^MEXKIT_MODULES := .* $to\$" "$pkgdir/src/mexkit.mk" || fail "mexkit.mk's MEXKIT_MODULES lacks $to"
ls "$pkgdir/src/$to_dir"/*.cpp >/dev/null || fail "the package has no sources in src/$to_dir"
make -C "$pkgdir/src" --no-print-directory "$to.mex" MKOCTFILE=mkoctfile >"$work/make.log" 2>&1 ||
  { cat "$work/make.log"; fail "the package's make does not build $to.mex"; }
cp "$pkgdir/inst/$to.m" "$pkgdir/src/"
mexkit_octave -p "$pkgdir/src" "
  [passed, total] = test('$to', 'quiet');
  assert(total > 0 && passed == total, '%d of %d %%! tests pass', passed, total);
  printf('package build of %s: %d of %d %%! tests pass\n', '$to', passed, total);" ||
  fail "the package's $to does not pass its tests"

echo
echo "add-a-module test passed: $to is built, run and packed from one folder and one line"
