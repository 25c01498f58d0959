#!/usr/bin/env bash
# Installs the Octave package as a user of each Debian release would, with the
# Octave that release ships: Debian 11 (Octave 6.2), 12 (7.3) and 13 (9.4).
# For each release it makes a fresh chroot with mmdebstrap, installs Octave,
# its MEX headers, make and g++ there (scripts/install_deps.sh package), and
# in that chroot:
#   1. runs packaging/octave/test_package.m: pkg install (with its dependency
#      check, so an Octave older than the package's Depends line refuses it),
#      pkg load, ver, news, pkg describe, every module's %! tests, the help
#      examples, pkg test mexkit, pkg unload and pkg uninstall;
#   2. installs the package again and runs the worked example's chain
#      (example/worked_example_pipeline.m) on a picture made with + - * /
#      alone, whose bits are the same with every C library; the digest of its
#      results must be the same on every release.
# Ends with the line "octave-versions: N passed, M failed".
#
# Usage: scripts/test_octave_versions.sh [--keep] [SUITE...]
#   SUITE    Debian suites to test (default: bullseye bookworm trixie)
#   --keep   keep the chroots afterwards (default: remove them)
# Environment:
#   MEXKIT_CHROOT_DIR    where the chroots go (default: $TMPDIR or /tmp, in
#                        mexkit-octave-versions); must lie outside every git tree
#   MEXKIT_DEBIAN_MIRROR the Debian mirror (default: http://deb.debian.org/debian);
#                        a suite that is not there is looked for on
#                        http://archive.debian.org/debian
#   MEXKIT_JOBS          build jobs for pkg install (default: the core count, at most 4)
# Needs root (mmdebstrap, mount, chroot), mmdebstrap and network access to the
# mirror. The package is scripts/make_release.sh's release when the working
# tree is clean, else the working tree packed as it is (packaging/octave/pack.sh).
# Takes about five minutes a release; it is not part of .ci/run.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
root=$MEXKIT_ROOT

usage() {
  sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'
}
keep=0
suites=()
for arg in "$@"; do
  case $arg in
    -h|--help) usage; exit 0 ;;
    --keep) keep=1 ;;
    -*) echo "test_octave_versions: unknown option '$arg'; expected --keep or --help" >&2; exit 2 ;;
    *) suites+=("$arg") ;;
  esac
done
[ ${#suites[@]} -gt 0 ] || suites=(bullseye bookworm trixie)
mirror=${MEXKIT_DEBIAN_MIRROR:-http://deb.debian.org/debian}
archive=http://archive.debian.org/debian
jobs=$(mexkit_jobs 4)
work=${MEXKIT_CHROOT_DIR:-${TMPDIR:-/tmp}/mexkit-octave-versions}

die() { echo "test_octave_versions: $*" >&2; echo "octave-versions: 0 passed, ${#suites[@]} failed"; exit 1; }
[ "$(id -u)" = 0 ] || die "needs root (mmdebstrap, mount and chroot); run it as root"
command -v mmdebstrap >/dev/null 2>&1 || die "mmdebstrap is missing; expected it on PATH (Debian: apt-get install mmdebstrap)"
mkdir -p "$work"
work=$(cd "$work" && pwd)
if git -C "$work" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  die "$work lies inside a git tree; expected MEXKIT_CHROOT_DIR outside every git tree"
fi

# Every mount this script made, unmounted on any exit.
mounts=()
unmount_all() {
  local i
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
    umount "${mounts[i]}" 2>/dev/null || umount -l "${mounts[i]}" 2>/dev/null || true
  done
  mounts=()
}
trap unmount_all EXIT
trap 'exit 130' INT TERM
mounted_under() { awk -v d="$1/" 'index($2, d) == 1 {print $2}' /proc/mounts; }
mount_chroot() {  # dir
  local dir=$1
  mount -t proc proc "$dir/proc" && mounts+=("$dir/proc")
  mount -t sysfs sys "$dir/sys" && mounts+=("$dir/sys")
  mount --bind /dev "$dir/dev" && mounts+=("$dir/dev")
  mount -t devpts -o newinstance,ptmxmode=0666 devpts "$dir/dev/pts" && mounts+=("$dir/dev/pts")
}
in_chroot() {  # dir, command...
  local dir=$1
  shift
  chroot "$dir" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=dumb \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin OMP_NUM_THREADS="$jobs" "$@"
}
remove_chroot() {  # dir; refuses while anything is mounted below it
  local dir=$1
  [ -e "$dir" ] || return 0
  if [ -n "$(mounted_under "$dir")" ]; then
    echo "test_octave_versions: $dir still has mounts ($(mounted_under "$dir" | tr '\n' ' ')); not removing it" >&2
    return 1
  fi
  rm -rf --one-file-system "$dir"
}

# The package: the release of a clean tree, else the tree as it is.
tarball=
if [ -z "$(git -C "$root" status --porcelain --untracked-files=normal 2>/dev/null || echo dirty)" ]; then
  echo "==> the package: scripts/make_release.sh (clean tree at $(git -C "$root" rev-parse --short HEAD))"
  bash "$root/scripts/make_release.sh" > "$work/pack.log" 2>&1 || { cat "$work/pack.log"; die "make_release.sh failed"; }
  tarball=$(sed -n 's/^pack: wrote //p' "$work/pack.log")
else
  echo "==> the package: packaging/octave/pack.sh on the working tree (not a clean git tree)"
  bash "$root/packaging/octave/pack.sh" "$root" "$work/dist" > "$work/pack.log" 2>&1 ||
    { cat "$work/pack.log"; die "pack.sh failed"; }
  tarball=$(sed -n 's/^pack: wrote //p' "$work/pack.log")
fi
[ -f "$tarball" ] || die "no tarball in the packing log $work/pack.log"
version=${tarball##*/mexkit-}
version=${version%.tar.gz}
echo "    $tarball"

# The Octave side of step 2: prints "digest: <md5 of every result's bits>".
example_check() {
  cat <<'EOF'
function example_check (tarball)
  pkg ("install", "-local", tarball);
  pkg ("load", "mexkit");
  % A smooth picture with a ripple, made with + - * / alone.
  [x, y] = meshgrid ((1:160) / 160, (1:192) / 192);
  u = (x - 0.45) / 0.2;
  w = (y - 0.55) / 0.25;
  ripple = 4 * y .* (1 - y);
  picture = 1 ./ (1 + u .* u + w .* w) + 0.25 * (x .* (1 - x)) .* ripple .* ripple .* ripple;
  level = picture;
  for k = 1:4
    level = pyramidReduce (level);
  end
  coarse = size (level);
  [ci, cj] = ndgrid (1:coarse(1), 1:coarse(2));
  di = ci(:) - ci(:)';
  dj = cj(:) - cj(:)';
  d2 = di .* di + dj .* dj;
  W = 1 ./ (1 + d2);
  r = worked_example_pipeline (picture, W, 0.5);
  n = prod (coarse);
  assert (isequal (size (r.levels{5}), coarse), "level 5 is %s, expected %s", ...
          mat2str (size (r.levels{5})), mat2str (coarse));
  assert (isequal (size (r.transition), [n n]) && isequal (size (r.votes), [n 1]), ...
          "the transition or the votes have the wrong size");
  assert (all (abs (sum (r.transition) - 1) < 1e-12), "a transition column does not sum to 1");
  assert (abs (sum (r.votes) - sum (r.levels{5}(:))) < 1e-9 * sum (r.levels{5}(:)), ...
          "the votes do not add up to the coarse level's values");
  assert (all (r.stats(:, 2) >= 1), "a level has no local maximum above the threshold");
  bits = [cellfun(@(l) l(:), r.levels, "UniformOutput", false), ...
          {r.packed(:), r.stats(:), r.transition(:), r.votes(:)}];
  bits = vertcat (bits{:});
  printf ("levels %s, %d packed values, maxima per level %s\n", ...
          strjoin (cellfun (@(l) mat2str (size (l)), r.levels, "UniformOutput", false), " "), ...
          numel (r.packed), mat2str (r.stats(:, 2)'));
  printf ("digest: %s\n", hash ("md5", char (typecast (bits, "uint8")(:)')));
  pkg ("unload", "mexkit");
  pkg ("uninstall", "-local", "mexkit");
end
EOF
}

# The first error Octave printed in a log, with its continuation lines.
first_error() {
  awk '!on && /^error:/ { line = $0; on = 1; next }
       on && /^ +[^ ]/ { sub(/^ +/, ""); line = line " " $0; next }
       on { exit }
       END { print (line == "" ? "see the log" : line) }' "$1"
}

passed=0
failed=0
results=()
first_digest=
first_suite=
total=${#suites[@]}
index=0
for suite in "${suites[@]}"; do
  index=$((index + 1))
  dir="$work/$suite"
  log="$work/$suite.log"
  : > "$log"
  started=$(date +%s)
  fail_suite() {
    echo "    FAILED: $suite: $* (log: $log)"
    results+=("$suite: FAILED ($*)")
    failed=$((failed + 1))
  }

  step "[$index/$total] $suite: looking for the suite"
  source=
  if command -v curl >/dev/null 2>&1; then
    for candidate in "$mirror" "$archive"; do
      if curl -fsS -o /dev/null --max-time 60 "$candidate/dists/$suite/Release" 2>>"$log"; then
        source=$candidate
        break
      fi
    done
    if [ -z "$source" ]; then
      fail_suite "suite $suite is on neither $mirror nor $archive (no dists/$suite/Release)"
      continue
    fi
  else
    source=$mirror
  fi
  step "[$index/$total] $suite: making a fresh chroot from $source"
  remove_chroot "$dir" || { fail_suite "an old chroot at $dir cannot be removed"; continue; }
  if ! mmdebstrap --variant=apt "$suite" "$dir" "deb $source $suite main" >>"$log" 2>&1; then
    fail_suite "mmdebstrap could not make a $suite chroot from $source"
    continue
  fi
  cp /etc/resolv.conf "$dir/etc/resolv.conf" 2>/dev/null || true
  if ! mount_chroot "$dir" 2>>"$log"; then
    unmount_all
    fail_suite "cannot mount /proc, /sys and /dev in the chroot"
    continue
  fi
  stage="$dir/tmp/mexkit"
  mkdir -p "$stage/scripts" "$stage/packaging" "$stage/tests" "$stage/example" "$stage/home"
  cp "$root/scripts/install_deps.sh" "$stage/scripts/"
  cp "$tarball" "$stage/"
  cp "$root/packaging/octave/test_package.m" "$stage/packaging/"
  cp "$root"/tests/*.m "$stage/tests/"
  cp "$root/modules.txt" "$stage/"  # read by +mexkit/moduleList.m
  cp -r "$root/+mexkit" "$stage/"
  cp "$root/example/worked_example_pipeline.m" "$stage/example/"
  example_check > "$stage/example/example_check.m"

  step "[$index/$total] $suite: installing Octave, its MEX headers, make and g++ (scripts/install_deps.sh package)"
  if ! in_chroot "$dir" bash /tmp/mexkit/scripts/install_deps.sh package >>"$log" 2>&1; then
    unmount_all
    fail_suite "install_deps.sh package failed in the chroot"
    continue
  fi
  octave_version=$(in_chroot "$dir" octave-cli --no-history --norc --quiet --eval 'disp (OCTAVE_VERSION)' 2>>"$log" |
                   tail -n 1)
  step "[$index/$total] $suite: Octave $octave_version: the package test (pkg install, pkg test mexkit, ...)"
  octave=(octave-cli --no-history --norc --quiet --no-window-system)
  run_octave() {  # in the chroot, HOME=/tmp/mexkit/home, from that folder
    in_chroot "$dir" bash -c 'cd /tmp/mexkit/home && HOME=/tmp/mexkit/home "$@"' bash "${octave[@]}" "$@"
  }
  if ! run_octave --eval "addpath ('/tmp/mexkit/packaging'); test_package ('/tmp/mexkit/${tarball##*/}', '$version', '/tmp/mexkit/tests')" \
         >>"$log" 2>&1; then
    unmount_all
    fail_suite "the package test failed with Octave $octave_version: $(first_error "$log")"
    continue
  fi
  grep -E '^pkg test mexkit:|^ver, news' "$log" | sed 's/^/    /'
  step "[$index/$total] $suite: Octave $octave_version: the worked example's chain"
  if ! run_octave --eval "addpath ('/tmp/mexkit/example'); example_check ('/tmp/mexkit/${tarball##*/}')" \
         > "$work/$suite.example.log" 2>&1; then
    cat "$work/$suite.example.log" >> "$log"
    unmount_all
    fail_suite "the worked example failed with Octave $octave_version: $(first_error "$work/$suite.example.log")"
    continue
  fi
  cat "$work/$suite.example.log" >> "$log"
  unmount_all
  errors=$(grep -c '^error:' "$work/$suite.example.log" || true)
  digest=$(sed -n 's/^digest: //p' "$work/$suite.example.log")
  sed -n 's/^levels /levels /p; s/^digest: /digest: /p' "$work/$suite.example.log" | sed 's/^/    /'
  if [ "$errors" -ne 0 ]; then
    fail_suite "a successful run printed $errors line(s) starting with 'error:'"
    continue
  fi
  if [ -z "$digest" ]; then
    fail_suite "the worked example printed no digest"
    continue
  fi
  if [ -z "$first_digest" ]; then
    first_digest=$digest
    first_suite=$suite
  elif [ "$digest" != "$first_digest" ]; then
    fail_suite "the worked example's results differ from $first_suite's (digest $digest, expected $first_digest)"
    continue
  fi
  passed=$((passed + 1))
  results+=("$suite: passed (Octave $octave_version, $(($(date +%s) - started)) s)")
  echo "    passed in $(($(date +%s) - started)) s"
done

echo
printf '%s\n' "${results[@]}"
if [ "$keep" = 1 ]; then
  echo "chroots kept in $work"
else
  for suite in "${suites[@]}"; do remove_chroot "$work/$suite" || true; done
fi
echo "logs in $work"
echo "octave-versions: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
