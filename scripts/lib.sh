# Shell functions shared by the project's scripts. Source it, do not run it:
#   source "$(dirname "$0")/lib.sh"          (from scripts/)
# It sets no shell options of its own (each script keeps its set -e/-u/-o).
#
# Variables it sets:
#   MEXKIT_ROOT     the repository root (the folder above this file)
#   MEXKIT_JOBS     the job cap for builds, ctest and parallel runs: kept
#                   when the caller set it (a positive whole number), else
#                   the number of cores; exported, so the scripts a script
#                   starts keep the same cap
#
# Functions:
#   mexkit_help "$@"      when the first argument is --help or -h, prints the
#                         calling script's opening comment (its usage) and
#                         exits 0; otherwise does nothing
#   mexkit_jobs [MAX]     prints MEXKIT_JOBS, or MAX when that is smaller
#   step TEXT...          prints "==> [12s] TEXT": the time since the script
#                         sourced this file, then what starts now
#   mexkit_modules [FILE] prints modules.txt (or FILE, another tree's) without
#                         its notes: one "functionName folder" line per module;
#                         fails, with "error: FILE:LINE: what is wrong" on
#                         standard error, when the file is malformed or lists
#                         no module
#   mexkit_module_names   prints the function names, one a line
#   mexkit_module_folder NAME
#                         prints the folder of module NAME; fails, with a
#                         message, when modules.txt does not list it
#   mexkit_english_list   prints the lines of its input as one English
#                         list: "a, b and c"
#   mexkit_count_word N   prints N as a word ("six"), or as digits above twelve
#   mexkit_octave [-p DIR]... CODE
#                         runs CODE in a fresh octave-cli (MEXKIT_OCTAVE_CLI
#                         when set) without a user's start-up files and
#                         without a history file, with every DIR put on the
#                         path first. The folders reach Octave through the
#                         environment (MEXKIT_OCTAVE_PATH) and are never
#                         pasted into Octave code; pass any other value the
#                         same way (VAR=value in the environment, getenv in
#                         CODE). Returns Octave's exit status (124 when
#                         MEXKIT_OCTAVE_TIMEOUT, in seconds, is set and ran
#                         out), and fails a run that exits 0 but printed a
#                         line starting "error:" (with that message).
#   mexkit_octave_flags   prints the octave-cli options mexkit_octave uses
#   mexkit_check NAME COMMAND...
#                         runs COMMAND with its output in a log of its own in
#                         MEXKIT_CHECK_LOGS (default: the current folder),
#                         prints "[LABEL] NAME ... ok (1.2 s)" or FAILED with
#                         the log's last lines, and counts it; LABEL is
#                         MEXKIT_CHECK_LABEL (default: the script's name)
#   mexkit_check_summary  prints "LABEL: N passed, M failed" and returns 1
#                         when a check failed or none ran

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  # Run rather than sourced: print the opening comment.
  awk '/^#/ { sub(/^# ?/, ""); print; next } { exit }' "$0"
  exit 0
fi
MEXKIT_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
if ! [[ "${MEXKIT_JOBS:-}" =~ ^[1-9][0-9]*$ ]]; then
  if [ -n "${MEXKIT_JOBS:-}" ]; then
    echo "note: MEXKIT_JOBS='$MEXKIT_JOBS' is not a positive whole number; using the core count" >&2
  fi
  MEXKIT_JOBS=$(nproc 2>/dev/null || getconf _NPROCESSORS_ONLN 2>/dev/null || echo 2)
fi
export MEXKIT_JOBS
mexkit_lib_started=$(date +%s)

mexkit_help() {
  case "${1:-}" in
    --help|-h)
      awk 'NR == 1 && /^#!/ { next } /^#/ { sub(/^# ?/, ""); print; next } { exit }' "$0"
      exit 0 ;;
  esac
}

mexkit_jobs() {
  if [ -n "${1:-}" ] && [ "$1" -lt "$MEXKIT_JOBS" ]; then
    echo "$1"
  else
    echo "$MEXKIT_JOBS"
  fi
}

step() {
  printf '\n==> [%ss] %s\n' "$(($(date +%s) - mexkit_lib_started))" "$*"
}

mexkit_modules() {
  # The shell reader of modules.txt (its grammar: the file's header). The
  # same answers as cmake/ModuleList.cmake, +mexkit/moduleList.m and
  # python/mexkit_build.py (tests/check_module_readers.sh).
  local file=${1:-$MEXKIT_ROOT/modules.txt} line number=0 name dir fields out=""
  local -A name_line=() dir_line=()
  if [ ! -r "$file" ]; then
    echo "error: $file: cannot be read" >&2
    return 1
  fi
  while IFS= read -r line || [ -n "$line" ]; do
    number=$((number + 1))
    line=${line%$'\r'}
    line=${line%%#*}
    line=${line#"${line%%[!$' \t']*}"}
    line=${line%"${line##*[!$' \t']}"}
    [ -n "$line" ] || continue
    IFS=$' \t' read -r -a fields <<<"$line"
    if [ ${#fields[@]} -ne 2 ]; then
      echo "error: $file:$number: expected 'functionName folder', got '$line'" >&2
      return 1
    fi
    name=${fields[0]}
    dir=${fields[1]}
    if ! [[ $name =~ ^[A-Za-z][A-Za-z0-9_]*$ ]]; then
      echo "error: $file:$number: '$name' is not a function name (a letter, then letters, digits or underscores)" >&2
      return 1
    fi
    if ! [[ $dir =~ ^[a-z][a-z0-9_]*$ ]]; then
      echo "error: $file:$number: '$dir' is not a folder name (a lower-case letter, then lower-case letters, digits or underscores)" >&2
      return 1
    fi
    if [ -n "${name_line[$name]:-}" ]; then
      echo "error: $file:$number: module $name is listed twice (first on line ${name_line[$name]})" >&2
      return 1
    fi
    if [ -n "${dir_line[$dir]:-}" ]; then
      echo "error: $file:$number: folder $dir is listed twice (first on line ${dir_line[$dir]})" >&2
      return 1
    fi
    name_line[$name]=$number
    dir_line[$dir]=$number
    out+="$name $dir"$'\n'
  done <"$file"
  if [ -z "$out" ]; then
    echo "error: $file: lists no module" >&2
    return 1
  fi
  printf '%s' "$out"
}

mexkit_module_names() {
  mexkit_modules | cut -d' ' -f1
}

mexkit_module_folder() {
  local name folder
  while read -r name folder; do
    if [ "$name" = "$1" ]; then
      echo "$folder"
      return 0
    fi
  done < <(mexkit_modules)
  echo "modules.txt lists no module named '$1'" >&2
  return 1
}

mexkit_english_list() {
  awk '{ n[NR] = $0 } END {
    for (i = 1; i <= NR; i++) printf "%s%s", n[i], (i == NR ? "\n" : (i == NR - 1 ? " and " : ", ")) }'
}

mexkit_count_word() {
  local words=(zero one two three four five six seven eight nine ten eleven twelve)
  if [ "$1" -le 12 ] 2>/dev/null; then echo "${words[$1]}"; else echo "$1"; fi
}

mexkit_octave_error_line="octave-cli exited 0 but printed a line starting 'error:'"

# The octave-cli options of every Octave run, the scripts' and the CMake
# tests' (cmake/MexKit.cmake reads them here): no user start-up files, no
# window system, and no history file (without --no-history Octave 7 ends every
# --eval run with an "error:" line when it cannot save its history).
mexkit_octave_flags() {
  echo --no-gui --norc --quiet --no-window-system --no-history
}

mexkit_octave() {
  local dirs=() path errlog rc limit=()
  while [ "${1:-}" = -p ]; do
    dirs+=("$2")
    shift 2
  done
  if [ $# -ne 1 ]; then
    echo "mexkit_octave: usage: mexkit_octave [-p DIR]... CODE" >&2
    return 2
  fi
  path=$(IFS=:; echo "${dirs[*]}")
  [ -z "${MEXKIT_OCTAVE_TIMEOUT:-}" ] || limit=(timeout "$MEXKIT_OCTAVE_TIMEOUT")
  errlog=$(mktemp)
  # Standard error goes through tee (to be read afterwards), standard output
  # straight through.
  { MEXKIT_OCTAVE_PATH=$path "${limit[@]}" "${MEXKIT_OCTAVE_CLI:-octave-cli}" $(mexkit_octave_flags) \
      --eval "addpath(getenv('MEXKIT_OCTAVE_PATH')); $1" 2>&1 1>&3 3>&- |
      tee "$errlog" >&2; } 3>&1
  rc=${PIPESTATUS[0]}
  if [ "$rc" -eq 0 ] && grep -q '^error:' "$errlog"; then
    echo "mexkit_octave: $mexkit_octave_error_line" >&2
    rc=1
  fi
  rm -f "$errlog"
  return "$rc"
}

mexkit_checks_passed=0
mexkit_checks_failed=0

mexkit_check() {
  local name=$1 log start label=${MEXKIT_CHECK_LABEL:-$(basename "$0" .sh)}
  shift
  log=${MEXKIT_CHECK_LOGS:-.}/$(echo "$name" | tr -c 'A-Za-z0-9\n' '_').log
  start=$(date +%s.%N)
  printf '[%s] %s ... ' "$label" "$name"
  if "$@" >"$log" 2>&1; then
    mexkit_checks_passed=$((mexkit_checks_passed + 1))
    echo "ok ($(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f s", b - a }'))"
  else
    mexkit_checks_failed=$((mexkit_checks_failed + 1))
    echo "FAILED ($(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f s", b - a }'));" \
         "last lines of $log:"
    tail -n 25 "$log" | sed 's/^/    /'
  fi
}

mexkit_check_summary() {
  echo "${MEXKIT_CHECK_LABEL:-$(basename "$0" .sh)}: $mexkit_checks_passed passed, $mexkit_checks_failed failed"
  [ "$mexkit_checks_failed" -eq 0 ] && [ "$mexkit_checks_passed" -gt 0 ]
}
