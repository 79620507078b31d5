#!/usr/bin/env bash
# Checks the packages as a user gets them: the .deb's control fields and files,
# and the programs unpacked from the .deb and the tarball, against the build's
# own program. Prints one line per check and, last, a count of them.
# Usage: tests/package_test.sh DEB TARBALL PROGRAM
set -uo pipefail
deb=$1 tarball=$2 program=$3

passed=0 failed=0
check() {  # check WHAT COMMAND...
  local what=$1
  shift
  if "$@"; then
    echo "ok - $what"
    passed=$((passed + 1))
  else
    echo "FAIL - $what"
    failed=$((failed + 1))
  fi
}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

version=$("$program" --version | sed -n 's/^prostate-consult //p')
field() { dpkg-deb -f "$deb" "$1"; }
# Every screen, a whole consultation among them, and the farewell.
keys="2a1$(printf '\r1%.0s' $(seq 19))tz1$(printf '\r')3z4"

check "the build's program has a version" test -n "$version"
check "Package is prostate-consult" test "$(field Package)" = prostate-consult
check "Version is the program's ($version)" test "$(field Version)" = "$version"
check "Architecture is this machine's" test "$(field Architecture)" = "$(dpkg --print-architecture)"
check "Depends, from dpkg-shlibdeps, names libc6 and libstdc++6" \
  bash -c '[[ $0 == *"libc6 (>="* && $0 == *"libstdc++6 (>="* ]]' "$(field Depends)"
check "Section and Priority are set" test "$(field Section)/$(field Priority)" = misc/optional
check "Maintainer is a name and an address" bash -c '[[ $0 =~ ^[^\<]+\ \<[^\>]+@[^\>]+\>$ ]]' "$(field Maintainer)"
check "Description has its summary and a longer text" \
  bash -c '[ "$(printf "%s\n" "$0" | wc -l)" -gt 2 ] && [[ $0 == "Japanese self-assessment dialogue"* ]]' "$(field Description)"

dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort >"$tmp/files"
printf '%s\n' ./usr/bin/prostate-consult ./usr/share/doc/prostate-consult/copyright \
  ./usr/share/man/man1/prostate-consult.1.gz >"$tmp/expected-files"
check "the .deb holds the program, its manual page and the copyright, under /usr" \
  cmp -s "$tmp/files" "$tmp/expected-files"

dpkg-deb -x "$deb" "$tmp/deb"
from_deb=$tmp/deb/usr/bin/prostate-consult
check "the manual page in the .deb gives the same version" \
  bash -c 'zcat "$0" | head -n 1 | grep -qF "\"prostate-consult $1\""' \
  "$tmp/deb/usr/share/man/man1/prostate-consult.1.gz" "$version"
check "the unpacked program prints its version" test "$("$from_deb" --version)" = "prostate-consult $version"
LANG=C "$program" <<<"$keys" >"$tmp/expected-run"
LANG=C "$program" </dev/null >"$tmp/menu-run"
LANG=C "$from_deb" <<<"$keys" >"$tmp/deb-run"
check "a piped run of the unpacked program is byte for byte the build's" cmp -s "$tmp/expected-run" "$tmp/deb-run"

mkdir "$tmp/tgz"
tar -xzf "$tarball" -C "$tmp/tgz"
from_tgz=$(find "$tmp/tgz" -path '*/bin/prostate-consult' -type f)
check "the tarball holds the program, its manual page and the copyright" \
  bash -c '[ -x "$0" ] && [ -n "$(find "$1" -name prostate-consult.1.gz)" ] && [ -n "$(find "$1" -name copyright)" ]' \
  "$from_tgz" "$tmp/tgz"
check "the tarball's program needs no libstdc++ or libgcc" \
  bash -c '! readelf -d "$0" | grep -E "NEEDED.*(libstdc\+\+|libgcc_s)"' "$from_tgz"
check "the tarball's program prints its version" test "$("$from_tgz" --version)" = "prostate-consult $version"
for packaged in "$from_deb" "$from_tgz"; do
  check "the program in ${packaged#"$tmp/"} is stripped" bash -c '! readelf -S "$0" | grep -q "\.symtab"' "$packaged"
done
LANG=C "$from_tgz" <<<"$keys" >"$tmp/tgz-run"
check "a piped run of the tarball's program is byte for byte the build's" cmp -s "$tmp/expected-run" "$tmp/tgz-run"

# The README's lines for the tarball, after the one that builds it, followed
# to the letter from the top of the source tree with a home folder of their
# own: they unpack it there and start its program (which draws the main menu
# and ends at the end of its input).
root=$(cd "$(dirname "$0")/.." && pwd)
readme_lines=$(awk '/^A tarball of the portable build/ { on = 1 }
                    on && /^    / { sub(/^    /, ""); print }
                    on && /^The portable build also/ { exit }' "$root/README.md" | grep -v '^cmake ')
mkdir "$tmp/home"
check "the README's tarball lines unpack it outside the source tree and start its program" \
  bash -c 'cd "$0" && HOME="$1" bash -e -c "$2" </dev/null >"$1/run" && cmp -s "$1/run" "$3" &&
           [ -x "$1/prostate-consult-$4-linux-$(uname -m)/bin/prostate-consult" ] &&
           [ ! -e "$0/prostate-consult-$4-linux-$(uname -m)" ]' \
  "$root" "$tmp/home" "$readme_lines" "$tmp/menu-run" "$version"

echo "package checks: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
