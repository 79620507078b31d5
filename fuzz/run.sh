#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a bounded time, the seconds
# split between them, starting from the checked-in seeds. Exits non-zero on
# any finding; the input that caused it is kept in BUILD_DIR/fuzz-findings.
set -euo pipefail
if [ $# -lt 1 ]; then
  echo "usage: fuzz/run.sh BUILD_DIR [SECONDS]" >&2
  exit 2
fi
build=$1
seconds=${2:-60}
here=$(cd "$(dirname "$0")" && pwd)

targets=(screens_fuzz sjis_utf8_fuzz results_line_fuzz)
per=$(( seconds / ${#targets[@]} ))
[ "$per" -ge 1 ] || per=1

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
findings="$build/fuzz-findings"
mkdir -p "$findings"

failed=0
for target in "${targets[@]}"; do
  bin=$(find "$build" -type f -name "$target" -perm -u+x | head -n 1)
  if [ -z "$bin" ]; then
    echo "fuzz: $target not built in $build" >&2
    failed=1
    continue
  fi
  # New inputs go to a scratch corpus; the seeds stay as checked in.
  corpus="$work/$target"
  mkdir -p "$corpus"
  seeds=()
  [ -d "$here/corpus/${target%_fuzz}" ] && seeds+=("$here/corpus/${target%_fuzz}")
  log="$work/$target.log"
  echo "== $target: ${per}s"
  if "$bin" -max_total_time="$per" -max_len=512 -timeout=10 -rss_limit_mb=2048 \
       -artifact_prefix="$findings/$target-" -print_final_stats=1 \
       "$corpus" "${seeds[@]}" >"$log" 2>&1; then
    grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb' "$log" | sed 's/^/   /' || true
  else
    echo "fuzz: $target found a problem:" >&2
    tail -n 40 "$log" >&2
    failed=1
  fi
done
exit "$failed"
