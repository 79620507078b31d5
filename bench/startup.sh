#!/usr/bin/env bash
# Start-up of the ordinary and the portable build side by side, against
# /bin/true: the median wall time from spawning each to its exit, for
# --version and for a piped start that draws the main menu and ends at the end
# of its input (stdin /dev/null), with the ratio to /bin/true; and the time
# from spawning each on an 80x25 pseudo-terminal to the last byte of its main
# menu there, where single-key mode, the screen model and the colours are at
# work. The runs are interleaved so that all see the same machine.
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
import fcntl, os, select, statistics, struct, sys, termios, time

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

# The main menu ends with its prompt, the same bytes on a terminal as in a
# pipe.
def menu_end_of(program):
    r, w = os.pipe()
    pid = os.posix_spawn(program, [program], env, file_actions=[(os.POSIX_SPAWN_DUP2, null_in, 0),
                                                                (os.POSIX_SPAWN_DUP2, w, 1)])
    os.close(w)
    out = b""
    while chunk := os.read(r, 65536):
        out += chunk
    os.close(r)
    os.waitpid(pid, 0)
    return out[-16:]

prompt = menu_end_of(normal)

def on_terminal(argv):
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    t0 = time.perf_counter()
    pid = os.posix_spawn(argv[0], argv, env, setsid=True,
                         file_actions=[(os.POSIX_SPAWN_DUP2, slave, 0), (os.POSIX_SPAWN_DUP2, slave, 1)])
    os.close(slave)
    out = b""
    while not out.endswith(prompt):
        select.select([master], [], [])
        out += os.read(master, 65536)
    elapsed = time.perf_counter() - t0
    os.close(master)  # the hang-up ends its input
    os.waitpid(pid, 0)
    return elapsed

commands = {
    "/bin/true": (once, ["/bin/true"]),
    "ordinary --version": (once, [normal, "--version"]),
    "portable --version": (once, [portable, "--version"]),
    "ordinary, piped menu": (once, [normal]),
    "portable, piped menu": (once, [portable]),
    "ordinary, menu on a terminal": (on_terminal, [normal]),
    "portable, menu on a terminal": (on_terminal, [portable]),
}
times = {name: [] for name in commands}
for _ in range(20):  # warm the page cache
    for run, argv in commands.values():
        run(argv)
for _ in range(runs):
    for name, (run, argv) in commands.items():
        times[name].append(run(argv))

base = statistics.median(times["/bin/true"])
width = max([len(n) for n in commands] + [len("command (%d runs each)" % runs)])
print("%-*s  %9s  %s" % (width, "command (%d runs each)" % runs, "median", "x /bin/true"))
print("%s  %s  %s" % ("-" * width, "-" * 9, "-" * 11))
for name in commands:
    m = statistics.median(times[name])
    print("%-*s  %6.3f ms  %5.2f" % (width, name, m * 1000, m / base))
PY
