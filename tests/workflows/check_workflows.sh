#!/usr/bin/env bash
# Validates the CI workflows offline with the pinned @action-validator/cli
# (package.json and package-lock.json beside this script; installed with
# npm ci into node_modules/ here when it is missing or not the pinned one),
# checks that every action is pinned to a major version (owner/name@vN) and
# that a tag runs release.yml only, and proves that the checks can fail: a
# copy of each workflow broken on purpose (a misspelt key, an action on a
# branch, a push trigger a tag would fire) must be rejected.
# Usage: tests/workflows/check_workflows.sh [WORKFLOW.yml...]
#        (default: every .github/workflows/*.yml)
# Ends with "workflows: N passed, M failed". Exits 77 (skipped) without
# node and npm.
set -uo pipefail
if [ "${1:-}" = "--help" ] || [ "${1:-}" = "-h" ]; then
  sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'
  exit 0
fi
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
for tool in node npm; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "check_workflows: $tool is missing (Debian: nodejs npm); the workflows are not checked"
    exit 77
  fi
done

lock() {  # the version package-lock.json (or an installed package.json) gives a package
  node -e 'const f = require(process.argv[1]); const p = process.argv[2];
           const v = p ? (f.packages[p] || {}).version : f.version; if (v) console.log(v);' "$@" 2>/dev/null
}
pinned=$(lock "$here/package-lock.json" node_modules/@action-validator/cli)
installed=$(lock "$here/node_modules/@action-validator/cli/package.json")
if [ -z "$pinned" ]; then
  echo "check_workflows: no @action-validator/cli version in $here/package-lock.json" >&2
  exit 1
fi
if [ "$installed" != "$pinned" ] || [ ! -x "$here/node_modules/.bin/action-validator" ]; then
  echo "check_workflows: installing @action-validator/cli $pinned (npm ci in $here)"
  (cd "$here" && npm ci --no-audit --no-fund --loglevel=error) || {
    echo "check_workflows: npm ci failed; the npm registry must be reachable once" >&2
    exit 1
  }
fi
validator=$here/node_modules/.bin/action-validator
echo "check_workflows: @action-validator/cli $pinned, node $(node --version)"

if [ $# -gt 0 ]; then
  workflows=("$@")
else
  workflows=("$root"/.github/workflows/*.yml)
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
passed=0
failed=0
pass() { passed=$((passed + 1)); echo "PASS $1"; }
fail() { failed=$((failed + 1)); echo "FAIL $1"; }

# Every "uses:" names a local workflow (./...) or owner/name[/path]@vN.
unpinned() {
  grep -nE '^[[:space:]-]*uses:' "$1" | grep -vE 'uses:[[:space:]]*(\./[^[:space:]]+|[A-Za-z0-9_.-]+/[A-Za-z0-9_./-]+@v[0-9]+)[[:space:]]*(#.*)?$'
}

# A push of a tag runs the release workflow only: every other workflow that
# runs on push names the branches it runs for (a push: with branches only
# fires for branch pushes), and release.yml names its tags. Prints what is
# wrong; silent when all is right.
tag_rule() {  # FILE NAME (the workflow's file name, which FILE may be a copy of)
  local push
  push=$(awk '/^on:/ { on = 1; next } on && /^[^ #]/ { on = 0 }
              on && /^  push:/ { p = 1; next } p && /^  [^ ]/ { p = 0 } p { print }' "$1")
  if [ "$2" = release.yml ]; then
    grep -q '^    tags:' <<< "$push" || echo "release.yml: on: push: names no tags"
    grep -q '^    branches:' <<< "$push" && echo "release.yml: on: push: also names branches"
  elif grep -q '^  push:' "$1" && ! grep -q '^    branches:' <<< "$push"; then
    echo "$2: on: push: names no branches, so a tag runs it too"
  fi
  return 0
}

for wf in "${workflows[@]}"; do
  name=$(basename "$wf")
  if [ ! -f "$wf" ]; then
    fail "$name: no such file"
    continue
  fi
  if out=$("$validator" "$wf" 2>&1); then
    pass "$name: valid"
  else
    fail "$name: the validator rejects it:"
    printf '%s\n' "$out" | grep -E '"(detail|path|title)"' | head -n 20 | sed 's/^/    /'
  fi
  if bad=$(unpinned "$wf"); then
    fail "$name: actions not pinned to a major version (owner/name@vN):"
    printf '%s\n' "$bad" | sed 's/^/    /'
  else
    pass "$name: every action pinned to a major version"
  fi
  wrong=$(tag_rule "$wf" "$name")
  if [ -n "$wrong" ]; then
    fail "$wrong"
  else
    pass "$name: a tag runs only release.yml"
  fi
  untagged=$scratch/untagged-$name
  if [ "$name" = release.yml ]; then
    sed 's/^    tags:/    branches:/' "$wf" > "$untagged"
  else
    sed '/^    branches:/d' "$wf" > "$untagged"
  fi
  if cmp -s "$wf" "$untagged"; then
    echo "note: $name has no push trigger to break"
  elif [ -n "$(tag_rule "$untagged" "$name")" ]; then
    pass "$name: a copy that a tag would run fails the tag check"
  else
    fail "$name: a copy that a tag would run passes the tag check"
  fi
  # Broken on purpose: the first "steps:" key misspelt must fail validation,
  # and the first action moved to a branch must fail the pin check.
  broken=$scratch/misspelt-$name
  sed '0,/^\([[:space:]]*\)steps:/s//\1stepz:/' "$wf" > "$broken"
  if cmp -s "$wf" "$broken"; then
    fail "$name: has no steps: key to break"
  elif "$validator" "$broken" >/dev/null 2>&1; then
    fail "$name: a copy with 'stepz:' for 'steps:' passes the validator"
  else
    pass "$name: a copy with 'stepz:' for 'steps:' is rejected"
  fi
  branch=$scratch/branch-$name
  sed -E '0,/(uses:[[:space:]]*[A-Za-z0-9_.-]+\/[A-Za-z0-9_./-]+)@v[0-9]+/s//\1@main/' "$wf" > "$branch"
  if cmp -s "$wf" "$branch"; then
    echo "note: $name uses no action of another repository"
  elif unpinned "$branch" >/dev/null; then
    pass "$name: a copy with an action on @main fails the pin check"
  else
    fail "$name: a copy with an action on @main passes the pin check"
  fi
done
echo "workflows: $passed passed, $failed failed"
[ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]
