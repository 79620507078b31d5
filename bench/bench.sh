#!/usr/bin/env bash
# Figures for the built program, printed as a small table:
#   start-up to the first byte of output (piped, median of 20 runs);
#   peak RSS after 10, 10,000 and 1,000,000 wrong keys at the main menu
#   (piped; should not grow with the number of keys);
#   CPU time against wall time while the preface is typed on an 80x25
#   pseudo-terminal (key 1, then Return; should be close to no CPU);
#   CPU time while the notice of a window too small waits (70x20, 2 s);
#   output bytes per second of a long piped run of mixed keys.
# Usage: bench/bench.sh [PROGRAM]   (default: build/release/prostate-consult)
# Set BENCH_MANY_KEYS to use another count instead of 1,000,000.
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-build/release/prostate-consult}
[ -x "$program" ] || { echo "bench: no program at $program (build the release preset first)" >&2; exit 1; }

exec python3 - "$program" "${BENCH_MANY_KEYS:-1000000}" <<'PY'
import os, pty, select, statistics, subprocess, sys, tempfile, time

program, many = sys.argv[1], int(sys.argv[2])
env = {"LANG": "C", "TERM": "xterm"}
rows = []

def row(what, value):
    rows.append((what, value))

# Start-up: from spawning the process to its first byte on a pipe.
times = []
for _ in range(20):
    t0 = time.perf_counter()
    p = subprocess.Popen([program], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, env=env)
    p.stdout.read(1)
    times.append(time.perf_counter() - t0)
    p.stdout.read()
    p.wait()
row("start-up to first byte (median)", "%.2f ms" % (statistics.median(times) * 1000))

# Peak RSS against the number of wrong keys at the main menu. GNU time
# execs the program from its own small process, so the figure is the
# program's alone (a child forked straight from Python would count Python's
# pages from before the exec).
def peak_rss_kb(keys):
    with tempfile.TemporaryFile() as f, tempfile.NamedTemporaryFile("r") as report:
        f.write(keys)
        f.seek(0)
        code = subprocess.call(["/usr/bin/time", "-q", "-f", "%M", "-o", report.name, program],
                               stdin=f, stdout=subprocess.DEVNULL, env=env)
        return int(report.read().split()[-1]), code

for n in (10, 10_000, many):
    t0 = time.perf_counter()
    rss, code = peak_rss_kb(b"x" * n)
    row("peak RSS after %s wrong keys" % format(n, ","), "%d KiB (exit %d, %.1f s)" % (rss, code, time.perf_counter() - t0))

# CPU against wall while the preface is typed on a pseudo-terminal.
def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

prompt = "検索Ｎｏ．を入力して下さい。 ".encode("cp932")
pid, master = pty.fork()
if pid == 0:
    os.execve(program, [program], env)
out = b""
def read_until(count, timeout):
    global out
    deadline = time.monotonic() + timeout
    while out.count(prompt) < count and time.monotonic() < deadline:
        r, _, _ = select.select([master], [], [], 0.05)
        if r:
            try:
                out += os.read(master, 65536)
            except OSError:
                break
    return out.count(prompt) >= count
read_until(1, 10)
cpu0, t0 = cpu_seconds(pid), time.perf_counter()
os.write(master, b"1\r")  # Return typed ahead: read as soon as the preface waits
back = read_until(2, 120)
wall, cpu = time.perf_counter() - t0, cpu_seconds(pid) - cpu0
os.write(master, b"\x03")
os.waitpid(pid, 0)
os.close(master)
row("preface typed on a terminal: wall", "%.2f s%s" % (wall, "" if back else " (menu never came back)"))
row("preface typed on a terminal: CPU", "%.2f s (%.1f %% of wall)" % (cpu, 100 * cpu / wall if wall else 0))

# CPU while the program waits at the notice of a window too small.
import fcntl, struct, termios
pid, master = pty.fork()
if pid == 0:
    os.execve(program, [program], env)
fcntl.ioctl(master, termios.TIOCSWINSZ, struct.pack("HHHH", 20, 70, 0, 0))
out = b""
deadline = time.monotonic() + 10
while b"80 columns by 24 rows" not in out and time.monotonic() < deadline:
    r, _, _ = select.select([master], [], [], 0.05)
    if r:
        out += os.read(master, 65536)
cpu0, t0 = cpu_seconds(pid), time.perf_counter()
time.sleep(2)
wall, cpu = time.perf_counter() - t0, cpu_seconds(pid) - cpu0
os.write(master, b"\x03")
os.waitpid(pid, 0)
os.close(master)
row("waiting at the small-window notice: CPU", "%.2f s in %.1f s%s" % (cpu, wall, "" if b"80 columns" in out else " (no notice)"))

# Throughput: a long piped run of keys that visit every screen but never end it.
answers = "0" + "".join("\r" + "01"[i % 2] for i in range(19))
cycle = "x" + "1\r" + "3z" + "2bz" + "2z" + "2a" + answers + "w" + "5 " + "2a" + answers + "tz"
keys = (cycle * 2000).encode()
with tempfile.TemporaryFile() as f:
    f.write(keys)
    f.seek(0)
    t0 = time.perf_counter()
    p = subprocess.Popen([program], stdin=f, stdout=subprocess.PIPE, env=env)
    total = 0
    while True:
        chunk = p.stdout.read(1 << 20)
        if not chunk:
            break
        total += len(chunk)
    p.wait()
    wall = time.perf_counter() - t0
row("piped run of %s mixed keys" % format(len(keys), ","), "%.1f MB out in %.2f s: %.1f MB/s" % (total / 1e6, wall, total / 1e6 / wall))

width = max(len(w) for w, _ in rows)
print("%-*s  %s" % (width, "measure", "figure"))
print("%s  %s" % ("-" * width, "-" * 30))
for w, v in rows:
    print("%-*s  %s" % (width, w, v))
PY
