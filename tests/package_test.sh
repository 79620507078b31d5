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
root=$(cd "$(dirname "$0")/.." && pwd)
# The licence as the source tree's LICENSE gives it, and as a copyright file
# in Debian's format carries it: the copyright line, then the text.
licence_of_tree() { sed -n 's/^Copyright (c) /Copyright: /p' "$root/LICENSE"; sed -n '5,$p' "$root/LICENSE"; }
licence_of_copyright() {
  grep -m 1 '^Copyright: ' "$1"
  awk 'seen && /^ / { sub(/^ /, ""); if ($0 == ".") $0 = ""; print; next }
       seen { exit }
       /^License: Expat$/ { if (++n == 2) seen = 1 }' "$1"
}
licence_of_tree >"$tmp/licence"
check "LICENSE is the MIT License of 2026, the prostate-consult authors'" \
  bash -c '[ "$(head -n 1 "$0")" = "MIT License" ] && grep -qx "Copyright (c) 2026 the prostate-consult authors" "$0"' \
  "$root/LICENSE"
check "the .deb's copyright file carries the licence of LICENSE" \
  cmp -s "$tmp/licence" <(licence_of_copyright "$tmp/deb/usr/share/doc/prostate-consult/copyright")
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
check "the tarball's copyright file carries the licence of LICENSE" \
  cmp -s "$tmp/licence" <(licence_of_copyright "$(find "$tmp/tgz" -name copyright | head -n 1)")
check "the tarball's program needs no libstdc++ or libgcc" \
  bash -c '! readelf -d "$0" | grep -E "NEEDED.*(libstdc\+\+|libgcc_s)"' "$from_tgz"
check "the tarball's program prints its version" test "$("$from_tgz" --version)" = "prostate-consult $version"
for packaged in "$from_deb" "$from_tgz"; do
  check "the program in ${packaged#"$tmp/"} is stripped" bash -c '! readelf -S "$0" | grep -q "\.symtab"' "$packaged"
done
LANG=C "$from_tgz" <<<"$keys" >"$tmp/tgz-run"
check "a piped run of the tarball's program is byte for byte the build's" cmp -s "$tmp/expected-run" "$tmp/tgz-run"

# The README's line for the .deb, after the one that builds it, followed to
# the letter from the top of the source tree, with sudo and apt that install
# into a folder of their own instead of the system (apt takes a local file
# only by its path, and here only one that dpkg reads as a package): the
# package it names must be the one built, and its program must run.
readme_deb_lines=$(awk '/^A Debian package of the ordinary build/ { on = 1 }
                        on && /^    / { sub(/^    /, ""); print }
                        on && /^A tarball of the portable build/ { exit }' "$root/README.md" | grep -v '^cmake ')
mkdir "$tmp/shims" "$tmp/installed"
printf '#!/bin/sh\nexec "$@"\n' >"$tmp/shims/sudo"
cat >"$tmp/shims/apt" <<'EOF'
#!/bin/sh
[ "$1" = install ] && [ $# -gt 1 ] || { echo "apt: only install FILE... here" >&2; exit 100; }
shift
for deb; do
  case $deb in
    ./* | /*) dpkg-deb --info "$deb" >/dev/null && dpkg-deb -x "$deb" "$INSTALL_ROOT" || exit 100 ;;
    *) echo "apt: $deb names no file" >&2; exit 100 ;;
  esac
done
EOF
chmod +x "$tmp/shims/sudo" "$tmp/shims/apt"
check "the README's .deb line installs the package that was built, and its program runs" \
  bash -c 'cd "$0" && [[ $2 == "sudo apt install ./"* ]] &&
           PATH="$1/shims:$PATH" INSTALL_ROOT="$1/installed" bash -e -c "$2" &&
           cmp -s "$1/installed/usr/bin/prostate-consult" "$3/usr/bin/prostate-consult" &&
           LANG=C "$1/installed/usr/bin/prostate-consult" </dev/null | cmp -s - "$1/menu-run"' \
  "$root" "$tmp" "$readme_deb_lines" "$tmp/deb"

# The README's lines for the tarball, after the one that builds it, followed
# to the letter from the top of the source tree with a home folder of their
# own: they unpack it there and start its program (which draws the main menu
# and ends at the end of its input).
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
