#!/usr/bin/env bash
# Installs the Debian packages a group of the project's commands needs, when
# they are missing. Used by scripts/run_example.sh, scripts/test_all.sh,
# .ci/run and the reliability scripts; it can also be run by hand.
# Usage: scripts/install_deps.sh GROUP...
#   example      what scripts/run_example.sh needs: compilers, CMake,
#                Octave with its MEX headers and its parallel package, and
#                gnuplot with the fonts Octave needs to print the figure
#   test         what scripts/test_all.sh needs: the example group, GoogleTest,
#                clang with libFuzzer, valgrind, the cross compilers and the
#                programs that run their output (wine, qemu), Debian's python3
#                (it reads the Windows plug-ins' tables), jq, and Node.js
#                with npm for the workflow check, zip and unzip for the
#                release archives, and the Python package's
#                build and tests (pybind11, NumPy, setuptools, pytest, venv, pip,
#                build, mypy, Dask with its distributed scheduler for the Dask example)
#   bench        what scripts/run_bench.sh needs: the compilers and Google Benchmark
#   package      what pkg install of the Octave package needs: Octave, its MEX
#                headers, make and g++ (scripts/test_octave_versions.sh)
#   fuzz         clang with its libFuzzer and sanitizer runtimes
#   reliability  Octave and valgrind
# A package counts as present when dpkg lists it as installed or, for a
# package that provides a program, when that program is on PATH. Missing
# packages are installed with apt-get (apt-get update first) when running as
# root or when sudo works without a password; otherwise the script prints the
# one install command to run and exits with status 1. Nothing is fetched when
# everything is present.
#
# Some packages are named differently by different Debian releases. Such an
# entry lists its names as NAME|NAME...: it is present when any of them is,
# and the one installed is the first name this machine's apt sources offer
# (Octave's MEX headers: octave-dev; Debian 11 has only liboctave-dev, which
# Debian 12 keeps as a transitional name and Debian 13 drops).
# Clang's runtime libraries are libclang-rt-dev where that package exists,
# else the libclang-rt-N-dev of the clang-N that the clang package pulls in.
set -euo pipefail

usage() {
  echo "usage: $0 GROUP...   (groups: example test bench fuzz reliability package)"
  echo "Installs the Debian packages the named groups need, when they are missing."
}
case ${1:-} in
  -h|--help) usage; exit 0 ;;
  '') usage >&2; exit 2 ;;
esac

group_packages() {
  case $1 in
    example)
      echo cmake g++ make octave 'octave-dev|liboctave-dev' octave-parallel \
           gnuplot-nox fonts-freefont-otf
      ;;
    fuzz) echo clang 'libclang-rt-dev|libclang-rt-@CLANG@-dev' ;;
    reliability) echo octave valgrind ;;
    test)
      group_packages example
      group_packages fuzz
      group_packages reliability
      echo libgtest-dev g++-mingw-w64-x86-64-posix wine wine64 qemu-user g++-aarch64-linux-gnu \
           python3 jq nodejs npm zip unzip \
           python3-dev pybind11-dev python3-pybind11 python3-numpy python3-setuptools python3-wheel \
           python3-pytest python3-venv python3-pip python3-build mypy python3-dask \
           python3-distributed
      ;;
    bench) echo cmake g++ make libbenchmark-dev ;;
    package) echo octave 'octave-dev|liboctave-dev' make g++ ;;
    *)
      echo "install_deps: unknown group '$1'; expected one of: example test bench fuzz reliability package" >&2
      exit 2
      ;;
  esac
}

# The program a package provides, for the packages that provide one.
package_program() {
  case $1 in
    cmake) echo cmake ;;
    g++) echo g++ ;;
    make) echo make ;;
    octave) echo octave-cli ;;
    octave-dev|liboctave-dev) echo mkoctfile ;;
    gnuplot-nox) echo gnuplot ;;
    jq) echo jq ;;
    nodejs) echo node ;;
    npm) echo npm ;;
    clang) echo clang++ ;;
    valgrind) echo valgrind ;;
    wine) echo wine ;;
    qemu-user) echo qemu-aarch64 ;;
    g++-aarch64-linux-gnu) echo aarch64-linux-gnu-g++ ;;
    g++-mingw-w64-x86-64-posix) echo x86_64-w64-mingw32-g++-posix ;;
  esac
}

have_dpkg=0
command -v dpkg-query >/dev/null 2>&1 && have_dpkg=1

# The names an entry stands for, one a line. @CLANG@ becomes the major version
# of the clang-N that apt's clang package depends on (nothing when apt does not
# know the package yet, as before the first apt-get update).
entry_names() {
  local name clang_major
  for name in ${1//|/ }; do
    if [[ $name == *@CLANG@* ]]; then
      clang_major=$(apt-cache depends clang 2>/dev/null |
                    sed -n 's/^ *Depends: clang-\([0-9][0-9]*\)$/\1/p' | sed -n 1p || true)
      [ -n "$clang_major" ] || continue
      name=${name//@CLANG@/$clang_major}
    fi
    echo "$name"
  done
}

present_name() {
  local program
  program=$(package_program "$1")
  if [ -n "$program" ] && command -v "$program" >/dev/null 2>&1; then return 0; fi
  [ "$have_dpkg" = 1 ] &&
    [ "$(dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null)" = installed ]
}

present() {
  local name
  for name in $(entry_names "$1"); do
    present_name "$name" && return 0
  done
  return 1
}

# The first name of an entry that apt can install here, or nothing.
installable_name() {
  local name policy
  for name in $(entry_names "$1"); do
    # Read the whole answer first: grep -q stopping early would make
    # apt-cache fail on a closed pipe.
    policy=$(apt-cache policy "$name" 2>/dev/null || true)
    if printf '%s\n' "$policy" | grep -Eq '^ *Candidate: [^(]'; then
      echo "$name"
      return 0
    fi
  done
}

wanted=()
for g in "$@"; do
  group_packages "$g" >/dev/null  # an unknown group stops here
  for p in $(group_packages "$g"); do
    [[ " ${wanted[*]} " == *" $p "* ]] || wanted+=("$p")
  done
done

missing=()
for p in "${wanted[@]}"; do
  present "$p" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "==> set-up ($*): the ${#wanted[@]} packages needed are present"
  exit 0
fi

# The names to show or install for the missing entries: the one apt offers
# where it knows, else the first name of the entry.
pick_names() {
  local entry name
  for entry in "${missing[@]}"; do
    name=$(installable_name "$entry")
    [ -n "$name" ] || name=$(entry_names "$entry" | sed -n 1p)
    [ -n "$name" ] || name=${entry%%|*}
    echo "$name"
  done
}

shown=$(pick_names | tr '\n' ' ')
shown=${shown% }
install_line="apt-get install -y --no-install-recommends $shown"
if [ "$have_dpkg" = 0 ] || ! command -v apt-get >/dev/null 2>&1; then
  echo "install_deps: missing $shown (Debian package names); this is not a Debian" \
       "or Ubuntu system with apt-get, so install the equivalents with its package manager" >&2
  exit 1
fi

if [ "$(id -u)" = 0 ]; then
  as_root=()
  how="as root"
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  as_root=(sudo -n)
  how="through sudo"
else
  echo "install_deps: missing $shown; installing needs root. Run:" >&2
  echo "  sudo apt-get update && sudo $install_line" >&2
  echo "then run this command again." >&2
  exit 1
fi

log=$(mktemp "${TMPDIR:-/tmp}/mexkit-apt.XXXXXX")
trap 'rm -f "$log"' EXIT
apt=("${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -q -y -o DPkg::Lock::Timeout=300)
started=$(date +%s)
echo "==> set-up ($*): installing $shown with apt-get, $how"
echo "    apt-get update"
if ! "${apt[@]}" update >"$log" 2>&1; then
  tail -n 20 "$log" >&2
  echo "install_deps: apt-get update failed (output above); expected it to read the package lists" \
       "of this machine's apt sources" >&2
  exit 1
fi
# Now that apt knows this release's packages, name each entry as it does.
names=()
unknown=()
for entry in "${missing[@]}"; do
  name=$(installable_name "$entry")
  if [ -n "$name" ]; then
    names+=("$name")
  else
    unknown+=("$(entry_names "$entry" | tr '\n' ' ' | sed 's/ $//; s/ / or /g')")
  fi
done
if [ ${#unknown[@]} -gt 0 ]; then
  for u in "${unknown[@]}"; do
    echo "install_deps: no package $u in this machine's apt sources;" \
         "expected one of those names to be installable" >&2
  done
  exit 1
fi
install_line="apt-get install -y --no-install-recommends ${names[*]}"
echo "    $install_line (this can take a few minutes)"
if ! "${apt[@]}" install --no-install-recommends "${names[@]}" >"$log" 2>&1; then
  tail -n 20 "$log" >&2
  echo "install_deps: apt-get install failed (output above); expected the packages" \
       "${names[*]} to be available from this machine's apt sources" >&2
  exit 1
fi
grep -E '^[0-9]+ upgraded, [0-9]+ newly installed' "$log" | sed 's/^/    /' || true

still=()
for p in "${missing[@]}"; do present "$p" || still+=("$p"); done
if [ ${#still[@]} -gt 0 ]; then
  echo "install_deps: after apt-get install, still missing: ${still[*]//|/ or }" >&2
  exit 1
fi
echo "==> set-up ($*): installed in $(($(date +%s) - started)) s"
