/*
 * Starts programs under test as child processes and collects what they write and how they end,
 * over files and pipes or on a pseudo-terminal. The piped helpers run a child to its end and
 * return everything at once. The terminal classes keep both ends of a terminal open, type keys on
 * the master and let a TerminalReader gather the output that the waiting calls search. One harness
 * holds a single program, one plays a job-control shell in a forked process, and one drives a real
 * bash. Children are forked, given their streams and then replaced by execve, and their endings go
 * through ending_of or a direct wait.
 */
#include "support/program.hpp"

#include <fcntl.h>
// openpty: <pty.h> in glibc, <util.h> on macOS and the other BSDs,
// <libutil.h> on FreeBSD.
#if __has_include(<pty.h>)
#include <pty.h>
#elif __has_include(<libutil.h>)
#include <libutil.h>
#else
#include <util.h>
#endif
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "support/count.hpp"
#include "support/terminal_reader.hpp"

#ifndef PC_PROGRAM
#error "PC_PROGRAM must name the program under test"
#endif

namespace testing_support {

namespace {

// The pointers refer to the strings in v, so v must outlive the result and stay unchanged. execve
// finds the end of the list by the closing null pointer.
std::vector<char*> c_strings(std::vector<std::string>& v) {
  std::vector<char*> out;
  for (std::string& s : v) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

[[noreturn]] void exec_file(const std::string& path, std::vector<std::string> env,
                            const std::vector<std::string>& args) {
  std::vector<std::string> argv = {path};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> a = c_strings(argv);
  std::vector<char*> e = c_strings(env);
  execve(path.c_str(), a.data(), e.data());
  // Reached only if execve failed. _exit leaves the parent's exit handlers and copied stdio
  // buffers alone, and 127 is what shells report for a command that cannot be run.
  _exit(127);
}

[[noreturn]] void exec_program(std::vector<std::string> env, const std::vector<std::string>& args = {}) {
  exec_file(PC_PROGRAM, std::move(env), args);
}

// The child's side of start_program and run_tool: the three streams, nothing
// else open.
void use_streams(const Streams& streams) {
  // Moved out of the way first, so that one stream may take another's number.
  const int in = fcntl(streams.in, F_DUPFD, 10), out = fcntl(streams.out, F_DUPFD, 10),
            err = fcntl(streams.err, F_DUPFD, 10);
  // If streams.out were 0, this call would already have replaced it; the copies numbered 10 and up
  // are out of reach of all three calls.
  dup2(in, 0);
  dup2(out, 1);
  dup2(err, 2);
  // This also closes the copies just made and the parent's pipe ends inherited through fork.
  for (int fd = 3; fd < 1024; ++fd) close(fd);
}

Ending ending_of(int status, const rusage& usage) {
  Ending e;
  if (WIFEXITED(status)) {
    e.exited = true;
    e.status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    e.signal = WTERMSIG(status);
  }
  e.max_rss_kb = usage.ru_maxrss;
  return e;
}

// All of bytes written to fd, however many writes it takes; false on an error.
bool write_all(int fd, std::string_view bytes) {
  // A short write only moves done forward: if 4 of 10 bytes are taken, the next call offers the
  // other 6. Empty input returns true without a write.
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      return false;
    }
  }
  return true;
}

// A pseudo-terminal, 80x25 unless asked otherwise.
void open_terminal(int& master, int& slave, int rows = 25, int columns = 80) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  // The size is given at creation, so a child sees it from its first query and no resize signal is
  // involved.
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty failed");
}

// The child's side of a terminal: its standard streams, nothing else open.
void use_terminal(int master, int slave) {
  dup2(slave, 0);
  dup2(slave, 1);
  dup2(slave, 2);
  // The parent must hold the only master: a copy left in the child would keep the terminal from
  // hanging up when the parent closes its own.
  close(master);
  // When slave is itself 0, 1 or 2 it is one of the standard streams by now and has to stay open.
  if (slave > 2) close(slave);
}

}  // namespace

std::string describe(const Ending& e) {
  if (e.exited) return "exit status " + std::to_string(e.status);
  if (e.signal != 0) return "signal " + std::to_string(e.signal) + " (" + strsignal(e.signal) + ")";
  return "no ending";
}

pid_t start_program(const Streams& streams, const std::vector<std::string>& env,
                    const std::vector<std::string>& args) {
  // Only the parent returns from here, since exec_program never does. The caller still owns the
  // descriptors in streams and must reap the pid, for instance with wait_program.
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    use_streams(streams);
    exec_program(env, args);
  }
  return pid;
}

Ending wait_program(pid_t pid) {
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  return ending_of(status, usage);
}

int memory_file(std::string_view contents) {
  // A file with no name, as on any POSIX system.
  char name[] = "/tmp/pc-input-XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) throw std::runtime_error("cannot make a scratch file");
  // With the name gone the file lives until its last descriptor is closed, so the caller's close
  // is all the cleaning up it needs.
  unlink(name);
  if (!write_all(fd, contents)) throw std::runtime_error("cannot fill a memory file");
  // Filling the file left the offset at its end, and a forked child shares that offset; without
  // the rewind it would read nothing.
  lseek(fd, 0, SEEK_SET);
  return fd;
}

// On a pipe this returns only when every write end is closed. A read error other than EINTR also
// ends it, with what has arrived so far.
std::string read_to_end(int fd) {
  std::string s;
  char buf[65536];
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) {
      s.append(buf, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return s;
    }
  }
}

std::string contents_of(int fd) {
  // The child wrote through the same open file, so the shared offset stands after its last byte.
  lseek(fd, 0, SEEK_SET);
  return read_to_end(fd);
}

PipedRun run_piped(std::string_view keys, const std::vector<std::string>& env,
                   const std::vector<std::string>& args) {
  const int in = memory_file(keys), err = memory_file("");
  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("pipe failed");
  const pid_t pid = start_program({in, out[1], err}, env, args);
  // While the parent held this write end, read_to_end below would never see the end of the pipe.
  close(out[1]);
  PipedRun run;
  run.out = read_to_end(out[0]);
  close(out[0]);
  // The wait comes after the reading: a pipe holds a limited amount, and a child with more to say
  // would block in write and never end.
  run.ending = wait_program(pid);
  run.err = contents_of(err);
  close(in);
  close(err);
  return run;
}

PipedRun run_tool(const std::string& path, const std::vector<std::string>& args) {
  const int in = memory_file(""), out = memory_file(""), err = memory_file("");
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    use_streams({in, out, err});
    exec_file(path, {"LANG=C"}, args);
  }
  PipedRun run;
  // Waiting before reading works here because the output goes to files, which do not fill up like
  // a pipe. The tool's whole environment is LANG=C, so it sees no PATH from the tests.
  run.ending = wait_program(pid);
  run.out = contents_of(out);
  run.err = contents_of(err);
  close(in);
  close(out);
  close(err);
  return run;
}

PtyProgram::PtyProgram(const std::vector<std::string>& env, bool controlling_terminal,
                       const std::vector<std::string>& args, int rows, int columns, const Inherited& inherited) {
  open_terminal(master_, slave_, rows, columns);
  if (inherited.settings) {
    termios t{};
    tcgetattr(slave_, &t);
    inherited.settings(t);
    tcsetattr(slave_, TCSANOW, &t);
  }
  // Taken after any inherited settings are applied and before the fork, so before_ is exactly what
  // the program finds at its start.
  tcgetattr(slave_, &before_);
  pid_ = fork();
  if (pid_ == 0) {
    // Only a session leader without a terminal can take one with TIOCSCTTY. Without that request
    // the program runs on the terminal but has no controlling one.
    setsid();
    if (controlling_terminal) ioctl(slave_, TIOCSCTTY, 0);
    use_terminal(master_, slave_);
    sigset_t blocked;
    sigemptyset(&blocked);
    for (int sig : inherited.blocked) sigaddset(&blocked, sig);
    // The signal mask survives execve, so the program starts with these signals blocked.
    sigprocmask(SIG_BLOCK, &blocked, nullptr);
    exec_program(env, args);
  }
  reader_ = TerminalReader(master_);
}

PtyProgram::~PtyProgram() {
  // Once reaped, the pid may belong to another process, so it must not be signalled again.
  if (!reaped_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
  close(slave_);
}

void PtyProgram::hang_up() {
  // The child closed its copy of the master, so this close hangs the terminal up. The -1 keeps the
  // destructor from closing the number a second time, and the reader must let go of it too.
  if (master_ >= 0) close(master_);
  master_ = -1;
  reader_.forget_terminal();
}

void PtyProgram::send(std::string_view keys) {
  if (!write_all(master_, keys)) throw std::runtime_error("cannot write to the terminal");
}

bool PtyProgram::wait_for(std::string_view needle, std::chrono::milliseconds timeout) {
  return reader_.until([needle](const std::string& o) { return o.find(needle) != std::string::npos; }, timeout);
}

bool PtyProgram::wait_for_count(std::string_view needle, std::size_t n, std::chrono::milliseconds timeout) {
  return reader_.until([needle, n](const std::string& o) { return count(o, needle) >= n; }, timeout);
}

Ending PtyProgram::wait_exit(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Reading between the polls keeps the terminal's buffer from filling, which would block the
    // program before it could exit.
    reader_.read_for(std::chrono::milliseconds(10));
    int status = 0;
    rusage usage{};
    if (wait4(pid_, &status, WNOHANG, &usage) == pid_) {
      reaped_ = true;
      // Picks up what the program wrote between the last read and its end.
      reader_.read_for(std::chrono::milliseconds(0));
      return ending_of(status, usage);
    }
    // After a timeout the program is still running and unreaped, so the call may be repeated;
    // otherwise the destructor kills it.
    if (std::chrono::steady_clock::now() >= deadline) return Ending{};
  }
}

void PtyProgram::signal(int sig) { kill(pid_, sig); }

void PtyProgram::resize(int rows, int columns) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  // The kernel itself sends SIGWINCH to the terminal's foreground process group when the size
  // changes.
  ioctl(master_, TIOCSWINSZ, &size);
}

termios PtyProgram::settings() const {
  termios t{};
  // The parent's own slave descriptor still answers after the program has ended, so the settings
  // it left behind can be checked.
  tcgetattr(slave_, &t);
  return t;
}

bool same_settings(const termios& a, const termios& b) {
  // Compares the four flag words and the control characters; line speeds play no part.
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

JobShell::JobShell(int master, int slave, pid_t job) : master_(master), slave_(slave), job_(job), reader_(master) {}

// The script runs in a forked process, so a failure is noted in failures_ and carried back by
// run_as_job instead of being thrown.
void JobShell::type(std::string_view keys) { expect(write_all(master_, keys), "cannot type on the terminal"); }

// Uses the suspend character from the settings saved before the job started, whatever key that is.
void JobShell::type_suspend() { type(std::string(1, static_cast<char>(before_.c_cc[VSUSP]))); }

bool JobShell::shown(std::string_view needle, std::size_t n, std::chrono::milliseconds timeout) {
  // n is a total over the output gathered so far, not a number of new occurrences; add times_shown
  // to wait for one more.
  return reader_.until([needle, n](const std::string& o) { return count(o, needle) >= n; }, timeout);
}

std::size_t JobShell::times_shown(std::string_view needle) const { return count(reader_.out(), needle); }

void JobShell::wait_quiet(std::chrono::milliseconds quiet) { reader_.until_quiet(quiet); }

JobShell::Change JobShell::wait_change(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  Change c;
  for (;;) {
    int status = 0;
    rusage usage{};
    // WUNTRACED reports stops as well as endings. Each change is handed out once, so a second call
    // waits for the next one.
    const pid_t r = wait4(job_, &status, WNOHANG | WUNTRACED, &usage);
    if (r == job_) {
      c.seen = true;
      if (WIFSTOPPED(status)) {
        c.stopped = true;
        c.stop_signal = WSTOPSIG(status);
      } else {
        c.ending = ending_of(status, usage);
        ended_ = true;
      }
      return c;
    }
    // A negative result means there is no such child to wait for, for example after its ending was
    // already collected; the Change then stays unseen.
    if (r < 0 || std::chrono::steady_clock::now() >= deadline) return c;
    reader_.read_for(std::chrono::milliseconds(5));
  }
}

void JobShell::resize(int rows, int columns) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ioctl(master_, TIOCSWINSZ, &size);
}

void JobShell::take_terminal() { tcsetpgrp(slave_, getpgrp()); }

void JobShell::restore_settings() { tcsetattr(slave_, TCSANOW, &before_); }

void JobShell::fg() {
  // The terminal is handed over before the job continues; the other way round, it could touch the
  // terminal while still in the background and be stopped again.
  tcsetpgrp(slave_, job_);
  kill(-job_, SIGCONT);
}

// The negative pid addresses the job's whole process group. The terminal stays with the shell.
void JobShell::bg() { kill(-job_, SIGCONT); }

void JobShell::signal(int sig) { kill(-job_, sig); }

// Writing to the slave makes the text appear as another program's output; on the master it would
// count as typed keys.
void JobShell::print(std::string_view text) { expect(write_all(slave_, text), "cannot print on the terminal"); }

bool JobShell::single_key_mode() const {
  termios t{};
  return tcgetattr(slave_, &t) == 0 && (t.c_lflag & (ICANON | ECHO)) == 0;
}

bool JobShell::wait_single_key_mode(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!single_key_mode()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    usleep(5000);
  }
  return true;
}

bool JobShell::settings_as_before() const {
  termios now{};
  tcgetattr(slave_, &now);
  return same_settings(now, before_);
}

bool JobShell::expect(bool ok, const std::string& what) {
  // Failures pile up one per line, and an empty failures_ means that all checks held.
  if (!ok) failures_ += what + "\n";
  return ok;
}

bool JobShell::ctrl_z_stops() {
  type_suspend();
  return stops();
}

bool JobShell::stops() {
  const Change stop = wait_change();
  if (!expect(stop.stopped, "Ctrl-Z: " + describe(stop) + ", not stopped")) return false;
  // Done only after a real stop, as a shell does; otherwise the terminal stays with the job.
  take_terminal();
  return true;
}

bool JobShell::ctrl_c_ends(std::chrono::milliseconds timeout) {
  type("\x03");
  const Change end = wait_change(timeout);
  // The program has to catch the key and exit with status 0; death by SIGINT counts as a failure.
  return expect(end.seen && end.ending.exited && end.ending.status == 0,
                "Ctrl-C: " + describe(end) + ", not exit status 0");
}

std::string JobShell::describe(const Change& c) {
  if (!c.seen) return "no change within the time";
  if (c.stopped) return "stopped by signal " + std::to_string(c.stop_signal) + " (" + strsignal(c.stop_signal) + ")";
  return "ended with " + testing_support::describe(c.ending);
}

void JobShell::end_job() {
  if (ended_) return;
  // The group includes the process that copies piped output, so that one goes too.
  kill(-job_, SIGKILL);
  kill(-job_, SIGCONT);
  waitpid(job_, nullptr, 0);
  ended_ = true;
}

// Forks a small shell, which forks the job, runs script and sends its failures back through a
// pipe; an empty result means success. The script works on a copy of the test's memory, so
// variables it changes keep their old values in the test.
std::string run_as_job(const std::function<void(JobShell&)>& script, const std::vector<std::string>& env, int rows,
                       int columns, bool output_piped) {
  int master = -1, slave = -1;
  open_terminal(master, slave, rows, columns);
  int report[2];
  if (pipe(report) != 0) throw std::runtime_error("pipe failed");
  const pid_t shell = fork();
  if (shell == 0) {
    close(report[0]);
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    // A shell takes the terminal back from its jobs; that must not stop it.
    ::signal(SIGTTOU, SIG_IGN);
    termios before{};
    tcgetattr(slave, &before);
    const pid_t job = fork();
    if (job == 0) {
      // Both the job and the shell set the group and the foreground, because either may run first
      // after the fork. SIGTTOU is still ignored here, so tcsetpgrp from the background does not
      // stop the job.
      setpgid(0, 0);
      tcsetpgrp(slave, getpid());  // before exec, so the program starts in the foreground
      ::signal(SIGTTOU, SIG_DFL);
      int pipe_fds[2] = {-1, -1};
      if (output_piped && pipe(pipe_fds) == 0 && fork() == 0) {
        // The job's second process, as tee: copies the pipe onto the terminal.
        close(pipe_fds[1]);
        char buf[4096];
        // Zero means that the last write end is closed, which ends the copying; an interrupted
        // read is tried again.
        for (ssize_t n; (n = read(pipe_fds[0], buf, sizeof buf)) != 0;)
          if (n > 0 ? !write_all(slave, std::string_view(buf, static_cast<std::size_t>(n))) : errno != EINTR) break;
        _exit(0);
      }
      use_terminal(master, slave);
      if (output_piped) {
        // Must follow use_terminal, which would put the terminal back on descriptor 1. Input and
        // standard error stay on the terminal.
        dup2(pipe_fds[1], 1);
        close(pipe_fds[0]);
        close(pipe_fds[1]);
      }
      exec_program(env);
    }
    setpgid(job, job);
    tcsetpgrp(slave, job);
    JobShell sh(master, slave, job);
    sh.before_ = before;
    script(sh);
    sh.end_job();
    // The shell's status says only whether the report went out, not whether the checks held.
    _exit(write_all(report[1], sh.failures_) ? 0 : 1);
  }
  // The reading below ends only when no write end is left, this process's own included.
  close(report[1]);
  std::string failures = read_to_end(report[0]);
  close(report[0]);
  int status = 0;
  waitpid(shell, &status, 0);
  close(master);
  close(slave);
  // Catches a shell that died before it could report, which would otherwise look like a run
  // without failures.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) failures += "the job's shell itself failed\n";
  return failures;
}

BashSession::BashSession(const std::vector<std::string>& env) {
  open_terminal(master_, slave_);
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    setsid();
    ioctl(slave_, TIOCSCTTY, 0);
    use_terminal(master_, slave_);
    std::vector<std::string> e = env;
    // The prompt is fixed because command counts it to learn that bash is ready again.
    e.insert(e.end(), {"PS1=$ ", "HISTFILE=", "PATH=/usr/bin:/bin"});
    // Startup files could change the prompt, so they are skipped; -i gives job control although
    // bash was started by a program.
    std::vector<std::string> argv = {"bash", "--norc", "--noprofile", "-i"};
    std::vector<char*> a = c_strings(argv);
    std::vector<char*> c = c_strings(e);
    execve("/bin/bash", a.data(), c.data());
    _exit(127);
  }
  reader_ = TerminalReader(master_);
  // The prompt, then no bracketed paste: the shell's own lines stay plain text.
  if (!shown("$ ", 1) || !command("bind 'set enable-bracketed-paste off'"))
    throw std::runtime_error("bash gave no prompt: " + reader_.out());
}

BashSession::~BashSession() {
  if (!reaped_ && pid_ > 0) {
    // setsid made bash the leader of its own process group, so its pid also names that group.
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  close(master_);
  close(slave_);
}

std::string BashSession::program() { return PC_PROGRAM; }

void BashSession::type(std::string_view keys) {
  // Throws, unlike JobShell, because this code runs in the test's own process.
  if (!write_all(master_, keys)) throw std::runtime_error("cannot type on the terminal");
}

bool BashSession::command(std::string_view line, std::chrono::milliseconds timeout) {
  // Counted before typing, so with 3 prompts so far it waits for the fourth. Neither the line nor
  // its output may contain the prompt text, as the echo is counted too. A line that starts the
  // program returns only once bash prompts again.
  const std::size_t prompts = times_shown("$ ");
  type(std::string(line) + "\r");
  return shown("$ ", prompts + 1, timeout);
}

bool BashSession::shown(std::string_view needle, std::size_t n, std::chrono::milliseconds timeout) {
  return reader_.until([needle, n](const std::string& o) { return count(o, needle) >= n; }, timeout);
}

std::size_t BashSession::times_shown(std::string_view needle) const { return count(reader_.out(), needle); }

void BashSession::wait_quiet(std::chrono::milliseconds quiet) { reader_.until_quiet(quiet); }

bool BashSession::wait_single_key_mode(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    termios t{};
    if (tcgetattr(slave_, &t) == 0 && (t.c_lflag & (ICANON | ECHO)) == 0) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // Reads while waiting, so a program still drawing its screen is not held up by a full
    // terminal.
    reader_.read_for(std::chrono::milliseconds(5));
  }
}

termios BashSession::settings() const {
  termios t{};
  tcgetattr(slave_, &t);
  return t;
}

bool BashSession::exit() {
  type("exit\r");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (;;) {
    reader_.read_for(std::chrono::milliseconds(10));
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      reaped_ = true;
      // A bare exit passes on the last command's status, so this is false if that command failed.
      return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    // Also reached when bash stays because of stopped jobs; the destructor then kills it.
    if (std::chrono::steady_clock::now() >= deadline) return false;
  }
}

}  // namespace testing_support
