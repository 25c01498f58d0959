#!/usr/bin/env bash
# A new module is one folder, one line of modules.txt and the checklist of
# docs/architecture.md ("Adding a module"). In WORKDIR (emptied first) this
# test:
#   1. copies the source tree as it is on disk (no build folders, no .git),
#      copies pack_map_stack/ there as pack_map_trial/, renamed throughout
#      (function packMapTrial: file names, identifiers, namespace, error ids,
#      help, benchmark, reliability pieces, loop reference), adds
#      "packMapTrial pack_map_trial" to modules.txt, does the checklist's
#      steps outside the folder (README error-id rows, the Contents.m line,
#      the MATLAB suite's sections, the Python function), and checks that no
#      other file of the copy differs from the tree;
#   2. a second, incomplete copy (no Python function, no error ids in the
#      help) must fail tests/check_modules_complete.py with messages naming
#      both; the complete copy must pass it;
#   3. configures the copy for the new module alone (MEXKIT_MODULES) with
#      tests, reliability, benchmarks and Python, builds it, and runs its
#      tests: the module's C++ and Octave tests, the size cases, the threads
#      test, the replay of its fuzz corpus (all through ctest), its Python
#      function, its benchmark cases (C++ and Octave, one short run) and its
#      bad-input matrix;
#   4. calls the copy's stand-in plug-in beside the original one: the same
#      bits, the same errors under the new name; and runs it in Octave: its
#      help, its %! tests, and the same result as packMapStack;
#   5. build_modules of the copy builds it with the others, and it runs from
#      there;
#   6. the Octave package of the copy carries it (INDEX, help, sources,
#      mexkit.mk), and the package's make builds it.
# Usage: add_module_test.sh WORKDIR BUILD-DIR TWIN-CHECK
#   BUILD-DIR   the tree's own configured build (its stand-in and Octave
#               plug-ins of packMapStack are the originals compared with;
#               its Python package, when built, is the one without the copy)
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
from_cap=PackMapStack
to=packMapTrial to_dir=pack_map_trial to_upper=PACK_MAP_TRIAL to_title=PACKMAPTRIAL
to_cap=PackMapTrial
jobs=$(mexkit_jobs 2)

rm -rf "$work"
mkdir -p "$work/src"
work=$(cd "$work" && pwd)
src=$work/src

step "copy the tree, add $to as a copy of $from"
# The files git knows (tracked, or new and not ignored), so that what other
# tests write into the tree meanwhile (ignored output) is neither copied nor
# compared; outside a git checkout, every file but the build folders.
orig=$work/orig
mkdir -p "$orig"
if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  (cd "$root" && git ls-files -z -co --exclude-standard | tar --null -T - -cf -) | tar -C "$orig" -xf -
else
  tar -C "$root" --exclude=./.git --exclude=./build --exclude='./build-*' -cf - . | tar -C "$orig" -xf -
fi
cp -a "$orig/." "$src/"
cp -r "$orig/$from_dir" "$src/$to_dir"
find "$src/$to_dir" -depth \( -name "*$from*" -o -name "*$from_dir*" -o -name "*$from_cap*" \) |
  while read -r f; do
    base=$(basename "$f")
    base=${base//$from/$to}
    base=${base//$from_cap/$to_cap}
    mv "$f" "$(dirname "$f")/${base//$from_dir/$to_dir}"
  done
find "$src/$to_dir" -type f -not -path '*/corpus/*' -print0 | xargs -0 sed -i -e "s/$from/$to/g" \
  -e "s/$from_dir/$to_dir/g" -e "s/$from_upper/$to_upper/g" -e "s/$from_title/$to_title/g" \
  -e "s/$from_cap/$to_cap/g"
if grep -rIl -e "$from" -e "$from_dir" -e "$from_upper" -e "$from_cap" "$src/$to_dir"; then
  fail "the copy still names $from"
fi
printf '%s %s\n' "$to" "$to_dir" >>"$src/modules.txt"
# The checklist's steps outside the folder, as an engineer adding the module
# takes them: the module's README error-id rows, its Contents.m line, its
# sections of the MATLAB suite and its Python function, each copied from
# $from's and renamed.
/usr/bin/python3 - "$src" "$from" "$to" "$from_dir" "$to_dir" "$from_cap" "$to_cap" <<'PY'
import os, re, sys
src, frm, to, frm_dir, to_dir, frm_cap, to_cap = sys.argv[1:]
def rename(text):
    return text.replace(frm, to).replace(frm_dir, to_dir).replace(frm_cap, to_cap)
def rewrite(path, change):
    path = os.path.join(src, path)
    with open(path, encoding="utf-8") as f:
        text = f.read()
    new = change(text)
    if new == text:
        sys.exit("add-a-module: nothing of %s to copy in %s" % (frm, path))
    with open(path, "w", encoding="utf-8") as f:
        f.write(new)
def after_rows(text):  # README: the error-id rows
    rows = re.findall(r"^\| `%s:.*\n" % frm, text, re.M)
    last = text.rindex(rows[-1]) + len(rows[-1])
    return text[:last] + "".join(rename(r) for r in rows) + text[last:]
def after_line(text):  # Contents.m: the function's line
    line = re.search(r"^%%\s+%s\s+- .*\n" % frm, text, re.M).group(0)
    return text.replace(line, line + rename(line).replace(to + "  ", to + "  ", 1), 1)
def sections(text):  # the MATLAB suite: every "%% name: ..." section
    parts = re.split(r"(?m)^(?=%%)", text)
    out = []
    for part in parts:
        out.append(part)
        if re.match(r"%%%%\s+%s:" % frm, part):
            copy = rename(part)
            out.append(copy if copy.endswith("\n\n") else copy + ("\n" if copy.endswith("\n") else "\n\n"))
    return "".join(out)
rewrite("README.md", after_rows)
rewrite("Contents.m", after_line)
rewrite(os.path.join("tests", "matlab", "test_errors.m"), sections)
rewrite(os.path.join("tests", "matlab", "test_results.m"), sections)
# The Python function: the wrapper's own file where the package has one per
# module, else the function in the package's __init__.py.
for folder in (os.path.join("python", "mexkit"), os.path.join("python", "src", "mexkit")):
    own = os.path.join(src, folder, frm_dir + ".py")
    if os.path.exists(own):
        with open(own, encoding="utf-8") as f:
            text = f.read()
        with open(os.path.join(src, folder, to_dir + ".py"), "w", encoding="utf-8") as f:
            f.write(rename(text))
        print("python: %s/%s.py copied from %s.py" % (folder, to_dir, frm_dir))
        break
else:
    def add_function(text):
        block = re.search(r"(?ms)^def %s\(.*?(?=^\S)" % frm_dir, text).group(0)
        text = text.rstrip("\n") + "\n\n\n" + rename(block).rstrip("\n") + "\n"
        return re.sub(r'(__all__ = \[)', r'\1"%s", ' % to_dir, text, count=1)
    rewrite(os.path.join("python", "mexkit", "__init__.py"), add_function)
    print("python: %s copied from %s in python/mexkit/__init__.py" % (to_dir, frm_dir))
PY
# Nothing but those files and the new folder differs from the tree.
changed=$(diff -rq "$orig" "$src" |
          grep -v -e "^Only in $src: $to_dir\$" -e "^Only in $src/python/\(src/\)\?mexkit: $to_dir.py\$" \
            -e "^Files $orig/\(modules.txt\|README.md\|Contents.m\|tests/matlab/test_errors.m\|tests/matlab/test_results.m\|python/mexkit/__init__.py\) and " || true)
[ -z "$changed" ] || fail "the copy differs from the tree elsewhere too:
$changed"
echo "the copy differs from the tree in modules.txt, the checklist's files and $to_dir/ only"

step "an incomplete copy (no Python function, no error ids in its help) is rejected"
inc=$work/incomplete
mkdir -p "$inc/tests"
cp -r "$root/README.md" "$root/Contents.m" "$src/modules.txt" "$src/$to_dir" "$inc/"
cp -r "$root/tests/matlab" "$inc/tests/"
sed -i "/^%  *$to:[A-Za-z]* /d" "$inc/$to_dir/$to.m"
python_args=()
if ls "$build"/python/mexkit/_core* >/dev/null 2>&1; then
  python_args=(--python "$build/python")  # the tree's package: it has no $to_dir
fi
if python3 "$root/tests/check_modules_complete.py" "${python_args[@]}" --only "$to" "$inc" \
     >"$work/incomplete.log" 2>&1; then
  cat "$work/incomplete.log"
  fail "check_modules_complete.py accepted the incomplete copy"
fi
sed 's/^/    /' "$work/incomplete.log"
grep -q "^$to: the help of $to_dir/$to.m does not list the error ids .*$to:badTable" "$work/incomplete.log" ||
  fail "the missing error ids were not named"
if [ ${#python_args[@]} -gt 0 ]; then
  grep -q "^$to: the Python package has no function mexkit.$to_dir" "$work/incomplete.log" ||
    fail "the missing Python function was not named"
else
  echo "note: the tree's build has no Python package; the missing Python function is not tried"
fi

step "configure the copy for $to alone: tests, reliability, benchmarks and Python"
bench=OFF
if compgen -G '/usr/lib/cmake/benchmark' >/dev/null || compgen -G '/usr/lib/*/cmake/benchmark' >/dev/null; then
  bench=ON
else
  echo "note: Google Benchmark is not installed (Debian: libbenchmark-dev); the benchmark is left out"
fi
# reliability/standalone is the root plus the reliability drivers.
cmake -S "$src/reliability/standalone" -B "$work/build" -DCMAKE_BUILD_TYPE=Release \
  -DMEXKIT_WERROR=ON "-DMEXKIT_MODULES=$to_dir" -DMEXKIT_BENCH=$bench \
  >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; fail "the copy does not configure"; }
cmake --build "$work/build" -j "$jobs" >"$work/build.log" 2>&1 ||
  { tail -n 40 "$work/build.log"; fail "the copy's $to does not build"; }
copy_plugin=$(ls "$work/build/standin/$to".mex*)
orig_plugin=$(ls "$build/standin/$from".mex*)
[ -f "$work/build/octave/$to.mex" ] || fail "no Octave plug-in $work/build/octave/$to.mex"
[ -f "$work/build/octave/$to.m" ] || fail "no help file beside the Octave plug-in"

step "$to's tests: C++ and Octave, size cases, threads, its fuzz corpus replayed"
ctest --test-dir "$work/build" -j "$jobs" --output-on-failure >"$work/ctest.log" 2>&1 ||
  { tail -n 40 "$work/ctest.log"; fail "the copy's tests fail"; }
for t in "test_$to_dir\\." "octave_$to\$" reliability_sizes reliability_threads "reliability_corpus_$to\$"; do
  ctest --test-dir "$work/build" -N -R "$t" | grep -q 'Total Tests: [1-9]' ||
    fail "the copy's build has no test matching $t"
done
grep -E '^[0-9]+% tests passed' "$work/ctest.log"

step "$to's bad-input matrix"
bash "$src/reliability/bad_inputs/run_matrix.sh" "$work/build/octave" "$work/matrix" "$to" \
  >"$work/matrix.log" 2>&1 || { tail -n 20 "$work/matrix.log"; fail "the copy's bad-input matrix fails"; }
tail -n 1 "$work/matrix.log"

if [ "$bench" = ON ]; then
  step "$to's benchmark cases (C++ and Octave, one short run)"
  "$work/build/mexkit/bench/mexkit_bench" --benchmark_filter="^$to/" --benchmark_min_time=0.01 \
    >"$work/bench.log" 2>&1 || { cat "$work/bench.log"; fail "the copy's C++ benchmark fails"; }
  grep -q "^$to/" "$work/bench.log" || { cat "$work/bench.log"; fail "the C++ benchmark ran no case of $to"; }
  mexkit_octave -p "$work/build/octave" -p "$src/bench/octave" "run_octave_bench(1, '$to');" \
    >"$work/octave-bench.log" 2>&1 || { cat "$work/octave-bench.log"; fail "the copy's Octave benchmark fails"; }
  grep -q "^geometric mean" "$work/octave-bench.log" || fail "the Octave benchmark printed no summary"
  echo "benchmark: $(grep -c "^$to/" "$work/bench.log") C++ cases, $(($(wc -l <"$work/octave-bench.log") - 2)) Octave cases"
fi

step "$to from Python, and the checklist complete"
if ls "$work"/build/python/mexkit/_core* >/dev/null 2>&1; then
  PYTHONPATH=$work/build/python PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 -c "
import numpy as np, mexkit
stack = np.arange(1, 25, dtype=np.float64).reshape((4, 3, 2), order='F') / 7
v = np.asarray(mexkit.$to_dir(stack, np.array([[4.0, 3.0], [2.0, 2.0]])))
want = stack.ravel(order='F')[list(range(12)) + [12, 13, 16, 17]]
assert v.size == want.size and (v.ravel().view(np.uint64) == want.view(np.uint64)).all(), v
try:
    mexkit.$to_dir(stack, np.array([[4.0, 3.0], [np.nan, 2.0]]))
    raise SystemExit('no error')
except mexkit.Error as e:
    assert e.identifier == '$to:badTable', e.identifier
print('python: mexkit.$to_dir gives $from\'s bits and raises $to:badTable')" ||
    fail "mexkit.$to_dir does not work"
  complete_python=(--python "$work/build/python")
else
  echo "note: the Python package was not built (pybind11, NumPy or the Python headers missing)"
  complete_python=()
fi
python3 "$root/tests/check_modules_complete.py" "${complete_python[@]}" --only "$to" "$src" ||
  fail "the copy lacks a piece (above)"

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
