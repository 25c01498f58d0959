#!/usr/bin/env bash
# The bad-input matrix: every case of every module named on the command line
# runs in its own octave-cli process, in parallel, so that a crash of the
# module is seen as a crash (a dead process) rather than as an error.
# Usage: run_matrix.sh <octave-module-dir> <results-dir> <module>...
# Prints the table (module, case, outcome), writes the error ids the modules
# raised to <results-dir>/ids_seen.txt and the counts to <results-dir>/counts,
# and exits non-zero when any case crashed, timed out or ended wrongly.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/lib.sh"
mexkit_help "$@"
if [ $# -lt 3 ]; then
  echo "usage: run_matrix.sh <octave-module-dir> <results-dir> <module>..." >&2
  exit 2
fi
octdir=$1
out=$2
shift 2
modules=("$@")
jobs=$(mexkit_jobs)
# Each module's cases (<folder>/reliability/cases_<name>.m) are on the path.
case_dirs=(-p "$MEXKIT_ROOT/host/testing/matlab")
for m in "${modules[@]}"; do
  f=$(mexkit_module_folder "$m") || exit 2
  case_dirs+=(-p "$MEXKIT_ROOT/$f/reliability")
done
export MEXKIT_CASE_DIRS="${case_dirs[*]}"
rm -rf "$out"
mkdir -p "$out/cases"

# Folders and module names reach Octave through the environment.
if ! MEXKIT_CASE_MODULES="${modules[*]}" mexkit_octave -p "$octdir" -p "$here" "${case_dirs[@]}" \
     "rel_count_cases(strsplit(getenv('MEXKIT_CASE_MODULES'), ' '))" \
     >"$out/case_counts" 2>"$out/case_counts.err"; then
  echo "cannot list the cases:" >&2
  cat "$out/case_counts.err" >&2
  exit 1
fi

# One job per case: "module index".
while read -r module count; do
  for ((i = 1; i <= count; ++i)); do echo "$module $i"; done
done <"$out/case_counts" >"$out/jobs"

export octdir here out
run_one() {
  local module=$1 index=$2 log="$out/cases/$1.$2"
  source "$here/../../scripts/lib.sh"
  MEXKIT_OCTAVE_TIMEOUT=120 MEXKIT_CASE_MODULE=$module MEXKIT_CASE_INDEX=$index \
    mexkit_octave -p "$octdir" -p "$here" $MEXKIT_CASE_DIRS \
    "rel_run_case(getenv('MEXKIT_CASE_MODULE'), str2double(getenv('MEXKIT_CASE_INDEX')))" \
    >"$log.out" 2>"$log.err"
  echo $? >"$log.rc"
}
export -f run_one
# The shell's own "Segmentation fault" notices go nowhere: each case's log has it all.
xargs -P "$jobs" -n 2 bash -c 'run_one "$@"' _ <"$out/jobs" 2>/dev/null

passed=0
failed=0
: >"$out/ids_seen.txt"
printf '%-18s %-4s %-52s %s\n' module "#" case outcome
while read -r module index; do
  log="$out/cases/$module.$index"
  rc=$(cat "$log.rc" 2>/dev/null || echo "?")
  line=$(grep -m1 '^@@|' "$log.out" 2>/dev/null || true)
  if [ "$rc" != 0 ] || [ -z "$line" ]; then
    case "$rc" in
      124) what="TIMEOUT (no answer in 120 s)" ;;
      13[0-9]|1[4-9][0-9]) what="CRASH (signal $((rc - 128)))" ;;
      1) if grep -qF "$mexkit_octave_error_line" "$log.err"; then
           what="ERROR (a line starting 'error:' in a run that ended well)"
         else
           what="ERROR (Octave exited with status 1 before the outcome line)"
         fi ;;
      *) what="CRASH (exit status $rc, no outcome line)" ;;
    esac
    name=$(grep -m1 '^@@name|' "$log.out" 2>/dev/null | cut -d'|' -f2)
    printf '%-18s %-4s %-52s %s\n' "$module" "$index" "${name:-?}" "$what"
    tail -n 3 "$log.err" | sed 's/^/      | /'
    failed=$((failed + 1))
    continue
  fi
  IFS='|' read -r _ _ _ name outcome detail id <<<"$line"
  if [ "$outcome" = ok ]; then
    passed=$((passed + 1))
    [ -n "$id" ] && echo "$id" >>"$out/ids_seen.txt"
    printf '%-18s %-4s %-52s %s\n' "$module" "$index" "$name" "ok: $detail"
  else
    failed=$((failed + 1))
    printf '%-18s %-4s %-52s %s\n' "$module" "$index" "$name" "WRONG: $detail"
  fi
done <"$out/jobs"
sort -u -o "$out/ids_seen.txt" "$out/ids_seen.txt"
echo "$passed $failed" >"$out/counts"
echo "bad-input matrix: $((passed + failed)) cases, $passed passed, $failed failed"
[ "$failed" -eq 0 ]
