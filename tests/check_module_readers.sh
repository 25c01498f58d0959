#!/usr/bin/env bash
# The four readers of modules.txt give the same answers: cmake/ModuleList.cmake
# (CMake), +mexkit/moduleList.m (MATLAB and Octave code), mexkit_modules in
# scripts/lib.sh (shell) and read_modules in python/mexkit_build.py (Python).
# Each case below is a file (printf format) and the answer expected of every
# reader: the modules, "functionName folder" a line, or the one error line
# "error: FILE:LINE: what is wrong". The tree's own modules.txt is read too,
# and the four must agree on it.
# Usage: tests/check_module_readers.sh [OCTAVE-CLI]   (default octave-cli;
#        "none" leaves the Octave reader out)
set -euo pipefail
source "$(dirname "$0")/../scripts/lib.sh"
mexkit_help "$@"
root=$MEXKIT_ROOT
octave=${1:-${MEXKIT_OCTAVE_CLI:-octave-cli}}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

names=() files=() expected=()
add() { names+=("$1"); files+=("$2"); expected+=("$3"); }
# name | file contents (printf format) | expected answer (@F@: the file's path)
add plain 'aB a\nbB b_2\n' $'aB a\nbB b_2'
add notes '# heading\n\n  fooBar\tfoo_bar   # a trailing note\n\t \n# x y z\nbaz baz#a tight note\n' \
  $'fooBar foo_bar\nbaz baz'
add crlf-no-final-newline 'aA a_a\r\nbB b_b' $'aA a_a\nbB b_b'
add one-field 'aB a\nlonely\n' "error: @F@:2: expected 'functionName folder', got 'lonely'"
add three-fields 'aB a b\n' "error: @F@:1: expected 'functionName folder', got 'aB a b'"
add bad-name '1abc abc\n' \
  "error: @F@:1: '1abc' is not a function name (a letter, then letters, digits or underscores)"
add upper-case-folder 'abc Abc\n' \
  "error: @F@:1: 'Abc' is not a folder name (a lower-case letter, then lower-case letters, digits or underscores)"
add path-as-folder 'abc ../abc\n' \
  "error: @F@:1: '../abc' is not a folder name (a lower-case letter, then lower-case letters, digits or underscores)"
add list-characters 'abc [b;c]\\\n' \
  "error: @F@:1: '[b;c]\\' is not a folder name (a lower-case letter, then lower-case letters, digits or underscores)"
add name-twice 'aB a\n\naB b\n' "error: @F@:3: module aB is listed twice (first on line 1)"
add folder-twice 'aB a\nbB a\n' "error: @F@:2: folder a is listed twice (first on line 1)"
add only-notes '# no module here\n\n   # nor here\n' "error: @F@: lists no module"
add empty '' "error: @F@: lists no module"

for i in "${!names[@]}"; do
  # shellcheck disable=SC2059
  printf -- "${files[$i]}" >"$work/${names[$i]}.txt"
done
names+=(tree)
cp "$root/modules.txt" "$work/tree.txt"

# Each reader's answer to each file, in $work/<case>.<reader>.
for n in "${names[@]}"; do
  f=$work/$n.txt
  { cmake -DMEXKIT_MODULES_FILE="$f" -P "$root/cmake/ModuleList.cmake" 2>/dev/null || true; } |
    grep -v '^$' >"$work/$n.cmake" || true
  { mexkit_modules "$f" 2>&1 || true; } >"$work/$n.shell"
  { python3 "$root/python/mexkit_build.py" --modules "$f" 2>&1 || true; } >"$work/$n.python"
done
readers=(cmake shell python)
if [ "$octave" != none ]; then
  readers+=(octave)
  printf '%s\n' "${names[@]}" >"$work/cases"
  MEXKIT_READERS_WORK=$work MEXKIT_OCTAVE_CLI=$octave mexkit_octave -p "$root" "
    work = getenv('MEXKIT_READERS_WORK');
    cases = strsplit(strtrim(fileread(fullfile(work, 'cases'))), sprintf('\n'));
    for k = 1:numel(cases)
      out = fopen(fullfile(work, [cases{k} '.octave']), 'w');
      try
        [n, f] = mexkit.moduleList(fullfile(work, [cases{k} '.txt']));
        fprintf(out, '%s %s\n', [n; f]{:});
      catch err
        fprintf(out, 'error: %s\n', err.message);
      end
      fclose(out);
    end"
fi

failed=0
for i in "${!names[@]}"; do
  n=${names[$i]}
  if [ "$n" = tree ]; then
    want=$(cat "$work/tree.shell")
    [ "$(wc -l <"$work/tree.shell")" -ge 1 ] && ! grep -q '^error' "$work/tree.shell" ||
      { echo "FAIL tree: the shell reader rejects the tree's modules.txt: $want"; failed=1; }
  else
    want=${expected[$i]//@F@/$work/$n.txt}
  fi
  for r in "${readers[@]}"; do
    got=$(cat "$work/$n.$r")
    if [ "$got" != "$want" ]; then
      echo "FAIL $n: the $r reader answered"
      printf '%s\n' "$got" | sed 's/^/    /'
      echo "  expected"
      printf '%s\n' "$want" | sed 's/^/    /'
      failed=1
    fi
  done
done
if [ "$failed" -ne 0 ]; then
  echo "module readers: they disagree (above)"
  exit 1
fi
echo "module readers: ${readers[*]} agree on ${#names[@]} files ($(( ${#names[@]} - 1 )) cases and the tree's modules.txt)"
