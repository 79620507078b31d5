#!/usr/bin/env bash
# Start-up of the ordinary and the portable build side by side, against
# /bin/true: the median wall time from spawning each to its exit, for
# --version and for a piped start that draws the main menu and ends at the end
# of its input (stdin /dev/null), with the ratio to /bin/true. The runs are
# interleaved so that both builds see the same machine.
# Usage: bench/startup.sh [NORMAL [PORTABLE]]
#   (defaults: build/package/prostate-consult and build/portable/prostate-consult,
#    from the package and portable presets)
# Set BENCH_RUNS to change the number of runs of each (default 500).
set -euo pipefail
cd "$(dirname "$0")/.."
normal=${1:-build/package/prostate-consult}
portable=${2:-build/portable/prostate-consult}
for p in "$normal" "$portable"; do
  [ -x "$p" ] || { echo "startup: no program at $p (build the package and portable presets first)" >&2; exit 1; }
done

exec python3 - "$normal" "$portable" "${BENCH_RUNS:-500}" <<'PY'
import os, statistics, sys, time

normal, portable, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
env = {"LANG": "C", "TERM": "xterm"}
null_in = os.open("/dev/null", os.O_RDONLY)
null_out = os.open("/dev/null", os.O_WRONLY)
actions = [(os.POSIX_SPAWN_DUP2, null_in, 0), (os.POSIX_SPAWN_DUP2, null_out, 1)]

def once(argv):
    t0 = time.perf_counter()
    pid = os.posix_spawn(argv[0], argv, env, file_actions=actions)
    os.waitpid(pid, 0)
    return time.perf_counter() - t0

commands = {
    "/bin/true": ["/bin/true"],
    "ordinary --version": [normal, "--version"],
    "portable --version": [portable, "--version"],
    "ordinary, piped menu": [normal],
    "portable, piped menu": [portable],
}
times = {name: [] for name in commands}
for _ in range(20):  # warm the page cache
    for argv in commands.values():
        once(argv)
for _ in range(runs):
    for name, argv in commands.items():
        times[name].append(once(argv))

base = statistics.median(times["/bin/true"])
width = max([len(n) for n in commands] + [len("command (%d runs each)" % runs)])
print("%-*s  %9s  %s" % (width, "command (%d runs each)" % runs, "median", "x /bin/true"))
print("%s  %s  %s" % ("-" * width, "-" * 9, "-" * 11))
for name in commands:
    m = statistics.median(times[name])
    print("%-*s  %6.3f ms  %5.2f" % (width, name, m * 1000, m / base))
PY
