#!/usr/bin/env bash
# Installs any missing test dependency (as root, from Debian), then builds and
# runs every test: the optimised build, the same suite under AddressSanitizer
# and UndefinedBehaviorSanitizer, the browser edition in chromium against the
# console program, and a bounded fuzz run.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc 2>/dev/null || echo 2)

need=()
have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
# The browser edition: emscripten builds it, chromium runs it. Node.js and npm
# come with the machine (apt's npm would conflict with them).
for pkg in cmake g++ make pkg-config libgtest-dev libgmock-dev libvterm-dev clang libclang-rt-14-dev \
           emscripten chromium fonts-noto-cjk; do
  have_pkg "$pkg" || need+=("$pkg")
done
if [ ${#need[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing: ${need[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}" >/dev/null
  else
    echo "Missing packages (run as root to install them): ${need[*]}" >&2
    exit 1
  fi
fi

passed=0
failed=0
log=$(mktemp)
trap 'rm -f "$log"' EXIT
for preset in release sanitize; do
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
done

# The browser edition against the console program (the release build's
# screen_snapshot); the web build installs the locked npm packages.
echo "== browser tests"
cmake --preset web >/dev/null
cmake --build --preset web -j "$jobs"
status=0
node web/tests/browser_test.mjs build/web/site build/release/tests/screen_snapshot 2>&1 | tee "$log" || status=$?
summary=$(grep -E '^browser tests: [0-9]+ passed, [0-9]+ failed' "$log" | tail -n 1)
if [ -z "$summary" ]; then
  echo "the browser tests did not run to the end" >&2
  echo "tests: $passed passed, $((failed + 1)) failed"
  exit 1
fi
passed=$((passed + $(sed -E 's/.* ([0-9]+) passed.*/\1/' <<<"$summary")))
failed=$((failed + $(sed -E 's/.* ([0-9]+) failed.*/\1/' <<<"$summary")))
[ "$status" -eq 0 ] || { echo "tests: $passed passed, $failed failed"; exit "$status"; }

if [ -f fuzz/CMakeLists.txt ]; then
  echo "== fuzzing"
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz -j "$jobs"
  bash fuzz/run.sh build/fuzz "${FUZZ_SECONDS:-60}"
fi

echo "tests: $passed passed, $failed failed"
