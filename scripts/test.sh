#!/usr/bin/env bash
# Installs any missing test dependency (as root, from Debian), then builds and
# runs every test: the optimised build, the same suite under AddressSanitizer
# and UndefinedBehaviorSanitizer and in a build with only the calls macOS and
# the BSDs have too, the packages, the browser edition in Chromium, Firefox
# and WebKit, and a bounded fuzz run.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc 2>/dev/null || echo 2)

have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
install_missing() {
  local need=() pkg
  for pkg in "$@"; do
    have_pkg "$pkg" || need+=("$pkg")
  done
  [ ${#need[@]} -gt 0 ] || return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing: ${need[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}" >/dev/null
  else
    echo "Missing packages (run as root to install them): ${need[*]}" >&2
    exit 1
  fi
}
install_missing cmake g++ make pkg-config libgtest-dev libgmock-dev libvterm-dev clang dpkg-dev file
# libFuzzer and the sanitizer runtimes come with the clang runtime package of
# the installed clang's own major version.
clang_major=$(clang --version | sed -n 's/.*clang version \([0-9][0-9]*\).*/\1/p' | head -n 1)
[ -n "$clang_major" ] || { echo "cannot tell the version of clang" >&2; exit 1; }
install_missing "libclang-rt-$clang_major-dev"
# The browser edition: emscripten builds it, chromium, firefox-esr and
# WebKitGTK's MiniBrowser (with its WebDriver, on an Xvfb display) run it,
# Debian's font tools cut its font from fonts-noto-cjk. Node.js and npm come
# with the machine (apt's npm would conflict with them).
install_missing emscripten chromium firefox-esr webkit2gtk-driver xvfb fonts-noto-cjk python3-fonttools python3-brotli
# The site's icons are drawn by rsvg-convert; the printout is read back by
# poppler's pdfinfo and pdftotext.
install_missing librsvg2-bin poppler-utils

passed=0
failed=0
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# Builds a preset and runs its tests with ctest, adding up the figures.
build_and_test() {
  local preset=$1 status summary total bad
  echo "== $preset build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  echo "== $preset tests"
  status=0
  ctest --preset "$preset" -j "$jobs" 2>&1 | tee "$log" || status=$?
  summary=$(grep -E '[0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1)
  total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$summary")
  bad=$(sed -E 's/.* ([0-9]+) tests failed.*/\1/' <<<"$summary")
  if [ -z "$summary" ] || [ "$total" -eq 0 ]; then
    echo "no tests ran in the $preset build" >&2
    exit 1
  fi
  passed=$((passed + total - bad))
  failed=$((failed + bad))
  [ "$status" -eq 0 ] || { echo "tests: $passed passed, $failed failed"; exit "$status"; }
}
for preset in release sanitize; do
  build_and_test "$preset"
done

# -- portability: the whole suite again, against a build in which every
# source is compiled with the calls that Linux has and macOS or the BSDs lack
# poisoned (cmake/posix_calls_only.h), so that a use of one fails here.
build_and_test posix
# -- end of portability

# -- packages: build the .deb and the portable tarball, then check them and
# their programs (tests/package_test.sh counts its own checks).
echo "== packages"
rm -f build/package/*.deb build/portable/*.tar.gz
for preset in package portable; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
done
cpack --preset deb >/dev/null
cpack --preset tgz >/dev/null
status=0
bash tests/package_test.sh build/package/*.deb build/portable/*.tar.gz build/release/prostate-consult \
  | tee "$log" || status=$?
counts=$(sed -nE 's/^package checks: ([0-9]+) passed, ([0-9]+) failed$/\1 \2/p' "$log")
[ -n "$counts" ] || counts="0 1"
passed=$((passed + ${counts% *}))
failed=$((failed + ${counts#* }))
[ "$status" -eq 0 ] || { echo "tests: $passed passed, $failed failed"; exit "$status"; }
# -- end of packages

# -- browser edition: the page in each engine against the console program
# (the release build's screen_snapshot); the web build installs the locked
# npm packages, and no client fetches a browser of its own
# (web/tests/browser_test.mjs counts its own checks, one line per engine).
echo "== browser tests"
cmake --preset web >/dev/null
cmake --build --preset web -j "$jobs"
status=0
started=$SECONDS
PUPPETEER_SKIP_DOWNLOAD=1 node web/tests/browser_test.mjs build/web/site build/release/tests/screen_snapshot 2>&1 \
  | tee "$log" || status=$?
for engine in chromium firefox webkit; do
  line=$(sed -n "/^== $engine\$/,/^browser tests: /p" "$log" | grep -E '^browser tests: [0-9]+ passed, [0-9]+ failed$' | tail -n 1)
  echo "$engine: ${line:-browser tests: no summary}"
  counts=$(sed -nE 's/^browser tests: ([0-9]+) passed, ([0-9]+) failed$/\1 \2/p' <<<"$line")
  [ -n "$counts" ] || { counts="0 1"; status=1; }
  passed=$((passed + ${counts% *}))
  failed=$((failed + ${counts#* }))
  [ "${counts#* }" -eq 0 ] || status=1
done
echo "browser tests took $((SECONDS - started)) s"
[ "$status" -eq 0 ] || { echo "tests: $passed passed, $failed failed"; exit "$status"; }
# -- end of browser edition

if [ -f fuzz/CMakeLists.txt ]; then
  echo "== fuzzing"
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz -j "$jobs"
  bash fuzz/run.sh build/fuzz "${FUZZ_SECONDS:-60}"
fi

echo "tests: $passed passed, $failed failed"
