#!/usr/bin/env bash
# Assembles the Octave package mexkit-<version>.tar.gz from the source tree
# SOURCE as its files are on disk, and prints every file it packs.
# Usage: packaging/octave/pack.sh SOURCE OUTDIR
#
# Everything comes from the tree itself:
#   version      project(mexkit VERSION x.y.z ...) in CMakeLists.txt
#   date         the heading "## [x.y.z] - YYYY-MM-DD" in CHANGELOG.md
#   modules      modules.txt: "functionName folder" per line
#   flags        cmake/exact_flags.txt, the file build_modules.m and CMake
#                read too (octave_extra, gnu_std and gnu_exact: the same
#                mkoctfile build as build_modules in Octave)
# Contents.m must carry that version and date on its second line.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/lib.sh"
mexkit_help "$@"
die() { echo "pack: $*" >&2; exit 1; }

[ $# -eq 2 ] || die "usage: pack.sh SOURCE OUTDIR"
src=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)

version=$(sed -n 's/^project(mexkit VERSION \([0-9][0-9.]*\)[ )].*/\1/p' "$src/CMakeLists.txt")
[ -n "$version" ] || die "no 'project(mexkit VERSION x.y.z ...)' line in $src/CMakeLists.txt"

date=$(sed -n "s/^## \[$(printf '%s' "$version" | sed 's/\./\\./g')\] - \([0-9]\{4\}-[0-9]\{2\}-[0-9]\{2\}\)\$/\1/p" \
         "$src/CHANGELOG.md" | head -n 1)
[ -n "$date" ] || die "CHANGELOG.md has no heading '## [$version] - YYYY-MM-DD' for the version in CMakeLists.txt"

contents_line="% Version $version $(LC_ALL=C date -u -d "$date" +%d-%b-%Y)"
found_line=$(sed -n 2p "$src/Contents.m")
[ "$found_line" = "$contents_line" ] ||
  die "Contents.m line 2 is '$found_line'; expected '$contents_line' (CMakeLists.txt and CHANGELOG.md)"

[ -f "$src/modules.txt" ] || die "no modules.txt in $src"
module_lines=$(mexkit_modules "$src/modules.txt") || die "modules.txt in $src lists no module"

# exact_flag KEY: the flags of the line "KEY: ..." of cmake/exact_flags.txt.
exact_flag() {
  local found
  found=$(sed -n "s/^$1:[[:space:]]*//p" "$src/cmake/exact_flags.txt")
  [ "$(printf '%s\n' "$found" | grep -c .)" -eq 1 ] ||
    die "expected one line '$1: ...' in $src/cmake/exact_flags.txt"
  printf '%s' "$found"
}
extra_flags=$(exact_flag octave_extra)
std_flags=$(exact_flag gnu_std)
exact_flags=$(exact_flag gnu_exact)
flags="$extra_flags $std_flags $exact_flags"
for required in -std=c++17 -ffp-contract=off -fno-fast-math; do
  case " $flags " in *" $required "*) ;; *) die "the Octave flags '$flags' lack $required" ;; esac
done

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
pkg="$stage/mexkit"
mkdir -p "$pkg/inst" "$pkg/src/host"

modules=()
{
  printf 'MEXKIT_VERSION := %s\n' "$version"
  printf 'MEXKIT_CXXFLAGS := %s\n' "$flags"
} > "$pkg/src/mexkit.mk"
while read -r name dir extra; do
  [ -n "$dir" ] && [ -z "$extra" ] || die "modules.txt: '$name $dir $extra' is not 'functionName folder'"
  [ -d "$src/$dir" ] || die "module $name: no folder $src/$dir"
  [ -f "$src/$dir/$name.m" ] || die "module $name has no help file $dir/$name.m"
  # Every .cpp of the folder is the module's (the Makefile's rule); the one
  # *_gateway.cpp is the gateway.
  gateways=$(find "$src/$dir" -maxdepth 1 -name '*_gateway.cpp' | wc -l)
  [ "$gateways" -eq 1 ] || die "module $name: expected one *_gateway.cpp in $dir/, found $gateways"
  modules+=("$name")
  mkdir -p "$pkg/src/$dir"
  cp "$src/$dir"/*.cpp "$src/$dir"/*.h "$pkg/src/$dir/"
  cp "$src/$dir/$name.m" "$pkg/inst/"
  printf '%s_DIR := %s\n' "$name" "$dir" >> "$pkg/src/mexkit.mk"
done <<<"$module_lines"
printf 'MEXKIT_MODULES := %s\n' "${modules[*]}" >> "$pkg/src/mexkit.mk"
# The worked example ships too, under names of its own (mexkitExample...).
examples=()
for f in "$src"/example/mexkitExample*.m; do
  [ -f "$f" ] || die "no example/mexkitExample*.m in $src"
  cp "$f" "$pkg/inst/"
  examples+=("$(basename "$f" .m)")
done
cp "$src"/host/common/*.h "$src"/host/common/*.cpp "$src"/host/gateway/*.h "$pkg/src/host/"
cp "$src"/host/gateway/version_export.cpp "$pkg/src/host/"
cp "$here/Makefile" "$pkg/src/Makefile"
cp "$here/post_install.m" "$pkg/"

# DESCRIPTION names the modules of modules.txt, each with the summary line of
# its help file: "name (summary)".
described=$(while read -r name dir; do
  summary=$(sed -n '1s/^%[A-Z0-9_]*  *//p' "$src/$dir/$name.m" | sed 's/\.$//')
  [ -n "$summary" ] || die "module $name: the first line of $dir/$name.m is not '%${name^^}  summary'"
  printf '%s (%s)\n' "$name" "${summary,}"
done <<<"$module_lines" | mexkit_english_list)
count=$(mexkit_count_word "${#modules[@]}")
MEXKIT_DESCRIBED=$described MEXKIT_COUNT=${count^} awk '
  { gsub(/@COUNT@/, ENVIRON["MEXKIT_COUNT"]); gsub(/@MODULES@/, ENVIRON["MEXKIT_DESCRIBED"]) } 1' \
  "$here/DESCRIPTION.in" | sed -e "s/@VERSION@/$version/" -e "s/@DATE@/$date/" > "$pkg/DESCRIPTION"
cp "$src/LICENSE" "$pkg/COPYING"
cp "$src/NOTICE" "$pkg/NOTICE"
cp "$src/CHANGELOG.md" "$pkg/NEWS"
# The INDEX groups the functions by purpose as Contents.m does: a heading line
# "% Heading" starts a group, and its "%   name - summary" lines that name a
# module belong to it. A module Contents.m does not list yet (a new one) goes
# under "Other functions"; one listed twice is an error.
index=$(awk -v modules=" ${modules[*]} " '
  NR <= 2 { next }
  /^% [^ ]/ { heading = substr($0, 3); next }
  /^%   [A-Za-z]/ {
    name = $2
    if (index(modules, " " name " ") == 0) next
    count[name]++
    if (heading == "") { print "Contents.m lists " name " under no heading" > "/dev/stderr"; bad = 1; next }
    if (!(heading in list)) order[++groups] = heading
    list[heading] = list[heading] "\n " name
  }
  END {
    n = split(modules, all, " ")
    for (i = 1; i <= n; i++) {
      if (count[all[i]] > 1) {
        print "Contents.m lists module " all[i] " " count[all[i]] " times; expected once, under a heading" > "/dev/stderr"
        bad = 1
      } else if (count[all[i]] == 0) {
        print "pack: note: Contents.m does not list " all[i] "; INDEX puts it under \"Other functions\"" > "/dev/stderr"
        other = other "\n " all[i]
      }
    }
    if (bad) exit 1
    for (g = 1; g <= groups; g++) print order[g] list[order[g]]
    if (other != "") print "Other functions" other
  }' "$src/Contents.m") || die "cannot group the modules for INDEX by the headings of Contents.m (reason above)"
{
  echo "mexkit >> Fast, exact numeric MEX modules"
  printf '%s\n' "$index"
  echo "Worked example"
  printf ' %s\n' "${examples[@]}"
} > "$pkg/INDEX"
# The package does not ship build_modules: drop its entry from the contents.
grep -v 'build_modules' "$src/Contents.m" | sed -e :a -e '/^%[[:space:]]*$/{$d;N;ba' -e '}' \
  > "$pkg/inst/Contents.m"

tarball="$out/mexkit-$version.tar.gz"
echo "pack: mexkit $version ($date), ${#modules[@]} modules: ${modules[*]}; the example: ${examples[*]}; files:"
( cd "$stage" && find mexkit -type f | LC_ALL=C sort > files.txt &&
  tar --owner=0 --group=0 --numeric-owner --mtime="$date 00:00:00Z" \
      -czf "$tarball" -T files.txt &&
  sed 's/^/  /' files.txt )
echo "pack: wrote $tarball"
