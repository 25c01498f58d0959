#!/usr/bin/env bash
# Writes the release dist/mexkit-<version>.tar.gz, an Octave package
# (pkg install dist/mexkit-<version>.tar.gz), from the committed tree.
# Refuses to run when the working tree has changes or untracked files, so
# that the release is exactly the commit it names.
# Usage: bash scripts/make_release.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

git rev-parse --is-inside-work-tree >/dev/null 2>&1 ||
  { echo "make_release: $root is not a git working tree" >&2; exit 1; }
dirty=$(git status --porcelain --untracked-files=normal)
if [ -n "$dirty" ]; then
  echo "make_release: the working tree is not clean; commit or remove these first:" >&2
  printf '%s\n' "$dirty" | sed 's/^/  /' >&2
  exit 1
fi

commit=$(git rev-parse --short HEAD)
export_dir=$(mktemp -d)
trap 'rm -rf "$export_dir"' EXIT
echo "make_release: packing commit $commit"
git archive --format=tar HEAD | tar -x -C "$export_dir"
bash "$root/packaging/octave/pack.sh" "$export_dir" "$root/dist"
