#!/usr/bin/env bash
# Installs the Octave package mexkit from this checkout, in one command:
#   1. installs what the package needs and nothing else: Octave, its MEX
#      headers, g++ and make (scripts/install_deps.sh package);
#   2. packs the package from the checkout as it is (packaging/octave/pack.sh);
#   3. pkg install: for this user (-local) unless run as root, when it goes
#      to Octave's global package folder;
#   4. pkg load mexkit and pkg test mexkit, and prints what the tests count.
# Afterwards, in Octave: pkg load mexkit, then mexkitExample (the six modules
# as one chain on a picture) or demo pyramidReduce.
# Usage: bash scripts/install_octave_package.sh
# Environment: MEXKIT_JOBS, build jobs for pkg install (default: the number
# of cores). Exits non-zero when a step fails, with what was wrong.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
mexkit_help "$@"
if [ $# -gt 0 ]; then
  echo "install_octave_package: takes no arguments (got '$1'); see --help" >&2
  exit 2
fi
root=$MEXKIT_ROOT

step "set-up: Octave, its MEX headers, g++ and make"
bash "$root/scripts/install_deps.sh" package

work=$(mktemp -d "${TMPDIR:-/tmp}/mexkit-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
step "packing the package from $root"
bash "$root/packaging/octave/pack.sh" "$root" "$work" > "$work/pack.log" 2>&1 ||
  { cat "$work/pack.log" >&2; echo "install_octave_package: packing failed (above)" >&2; exit 1; }
tarball=$(sed -n 's/^pack: wrote //p' "$work/pack.log")
sed -n 's/^pack: mexkit /mexkit /p' "$work/pack.log" | sed 's/; files:$//'

if [ "$(id -u)" = 0 ]; then
  scope=global
  where="for every user (running as root)"
else
  scope=local
  where="for $(id -un) (-local)"
fi
step "pkg install $where; building the modules ($(mexkit_jobs) jobs)"
export MEXKIT_TARBALL=$tarball MEXKIT_SCOPE=$scope MAKEFLAGS="-j$(mexkit_jobs)"
mexkit_octave "
  tarball = getenv('MEXKIT_TARBALL');
  if strcmp(getenv('MEXKIT_SCOPE'), 'local')
    pkg('install', '-local', tarball);
  else
    pkg('install', '-global', tarball);
  end
  info = pkg('list', 'mexkit');
  if numel(info) ~= 1
    error('install_octave_package: pkg list shows no mexkit after pkg install');
  end
  printf('installed mexkit %s in %s\n', info{1}.version, info{1}.dir);" ||
  { echo "install_octave_package: pkg install failed (above)" >&2; exit 1; }

step "pkg load mexkit; pkg test mexkit"
# pkg test writes fntests.log into the current folder: the scratch folder.
(cd "$work" && mexkit_octave "
  pkg('load', 'mexkit');
  report = evalc('pkg(''test'', ''mexkit'')');
  passes = regexp(report, 'PASS\s+(\d+)', 'tokens', 'once');
  fails = regexp(report, 'FAIL\s+(\d+)', 'tokens', 'once');
  if isempty(passes)
    error('install_octave_package: pkg test mexkit reported no passing test:\n%s', report);
  end
  nfail = 0;
  if ~isempty(fails)
    nfail = str2double(fails{1});
  end
  printf('pkg test mexkit: %s passed, %d failed\n', passes{1}, nfail);
  if nfail > 0
    error('install_octave_package: pkg test mexkit failed:\n%s', report);
  end") ||
  { echo "install_octave_package: the package's tests failed (above)" >&2; exit 1; }

echo
echo "mexkit is installed. In Octave:"
echo "  pkg load mexkit"
echo "  mexkitExample                       % the six modules as one chain, with a figure"
echo "  demo pyramidReduce                  % any module's examples"
echo "  help localMaximaStats               % any module's help"
