#include "support/program.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#ifndef PC_PROGRAM
#error "PC_PROGRAM must name the program under test"
#endif

namespace testing_support {

namespace {

std::vector<char*> c_strings(std::vector<std::string>& v) {
  std::vector<char*> out;
  for (std::string& s : v) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

[[noreturn]] void exec_program(std::vector<std::string> env) {
  std::vector<std::string> argv = {PC_PROGRAM};
  std::vector<char*> a = c_strings(argv);
  std::vector<char*> e = c_strings(env);
  execve(PC_PROGRAM, a.data(), e.data());
  _exit(127);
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

std::string read_all(int fd) {
  std::string s;
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) {
      s.append(buf, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return s;
    }
  }
}

}  // namespace

PipedRun run_piped(std::string_view keys, const std::vector<std::string>& env) {
  int in = memfd_create("keys", 0);
  int err = memfd_create("stderr", 0);
  if (in < 0 || err < 0) throw std::runtime_error("memfd_create failed");
  for (std::size_t done = 0; done < keys.size();) {
    ssize_t n = write(in, keys.data() + done, keys.size() - done);
    if (n <= 0) throw std::runtime_error("cannot write the keys");
    done += static_cast<std::size_t>(n);
  }
  lseek(in, 0, SEEK_SET);
  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("pipe failed");
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in, 0);
    dup2(out[1], 1);
    dup2(err, 2);
    close(out[0]);
    exec_program(env);
  }
  close(out[1]);
  PipedRun run;
  run.out = read_all(out[0]);
  close(out[0]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  run.ending = ending_of(status, usage);
  lseek(err, 0, SEEK_SET);
  run.err = read_all(err);
  close(in);
  close(err);
  return run;
}

PtyProgram::PtyProgram(const std::vector<std::string>& env, bool controlling_terminal, int rows, int columns) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty failed");
  tcgetattr(slave_, &before_);
  pid_ = fork();
  if (pid_ == 0) {
    setsid();
    if (controlling_terminal) ioctl(slave_, TIOCSCTTY, 0);
    dup2(slave_, 0);
    dup2(slave_, 1);
    dup2(slave_, 2);
    close(master_);
    if (slave_ > 2) close(slave_);
    exec_program(env);
  }
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtyProgram::~PtyProgram() {
  if (!reaped_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
  close(slave_);
}

void PtyProgram::hang_up() {
  if (master_ >= 0) close(master_);
  master_ = -1;
}

void PtyProgram::send(std::string_view keys) {
  for (std::size_t done = 0; done < keys.size();) {
    ssize_t n = write(master_, keys.data() + done, keys.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EINTR && errno != EAGAIN) {
      throw std::runtime_error("cannot write to the terminal");
    }
  }
}

void PtyProgram::drain(std::chrono::milliseconds wait) {
  if (master_ < 0) {
    poll(nullptr, 0, static_cast<int>(wait.count()));
    return;
  }
  pollfd pfd{master_, POLLIN, 0};
  if (poll(&pfd, 1, static_cast<int>(wait.count())) <= 0) return;
  char buf[65536];
  for (;;) {
    ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0) return;
    out_.append(buf, static_cast<std::size_t>(n));
  }
}

bool PtyProgram::wait_for(std::string_view needle, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (out_.find(needle) == std::string::npos) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    drain(std::chrono::milliseconds(20));
  }
  return true;
}

Ending PtyProgram::wait_exit(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    drain(std::chrono::milliseconds(10));
    int status = 0;
    rusage usage{};
    pid_t r = wait4(pid_, &status, WNOHANG, &usage);
    if (r == pid_) {
      reaped_ = true;
      drain(std::chrono::milliseconds(0));
      return ending_of(status, usage);
    }
    if (std::chrono::steady_clock::now() >= deadline) return Ending{};
  }
}

void PtyProgram::signal(int sig) { kill(pid_, sig); }

void PtyProgram::resize(int rows, int columns) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ioctl(master_, TIOCSWINSZ, &size);
}

termios PtyProgram::settings() const {
  termios t{};
  tcgetattr(slave_, &t);
  return t;
}

bool same_settings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

}  // namespace testing_support

namespace testing_support {

namespace {

// The shell's side of the master: everything read so far.
class MasterReader {
 public:
  explicit MasterReader(int fd) : fd_(fd) {}
  // Reads until pred holds on the output; false on timeout.
  template <class Pred>
  bool until(Pred pred, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!pred(out_)) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      pollfd pfd{fd_, POLLIN, 0};
      if (poll(&pfd, 1, 20) <= 0) continue;
      char buf[65536];
      const ssize_t n = read(fd_, buf, sizeof buf);
      if (n > 0) out_.append(buf, static_cast<std::size_t>(n));
    }
    return true;
  }
  const std::string& out() const { return out_; }

 private:
  int fd_;
  std::string out_;
};

std::size_t occurrences(std::string_view hay, std::string_view needle) {
  std::size_t n = 0;
  for (std::size_t at = hay.find(needle); at != std::string_view::npos; at = hay.find(needle, at + needle.size())) ++n;
  return n;
}

bool in_single_key_mode(int fd) {
  termios t{};
  return tcgetattr(fd, &t) == 0 && (t.c_lflag & (ICANON | ECHO)) == 0;
}

// Waits for a state change of the job, WUNTRACED included; false on timeout.
bool wait_job(pid_t pid, int& status, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const pid_t r = waitpid(pid, &status, WNOHANG | WUNTRACED);
    if (r == pid) return true;
    if (r < 0 || std::chrono::steady_clock::now() >= deadline) return false;
    usleep(5000);
  }
}

JobRun shell(int master, int slave, std::string_view prompt, std::vector<std::string> env) {
  JobRun run;
  setsid();
  ioctl(slave, TIOCSCTTY, 0);
  // A shell takes the terminal back from a stopped job; that must not stop it.
  signal(SIGTTOU, SIG_IGN);
  termios before{};
  tcgetattr(slave, &before);

  const pid_t job = fork();
  if (job == 0) {
    setpgid(0, 0);
    tcsetpgrp(slave, getpid());  // before exec, so the program starts in the foreground
    signal(SIGTTOU, SIG_DFL);
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(slave, 2);
    close(master);
    if (slave > 2) close(slave);
    exec_program(std::move(env));
  }
  setpgid(job, job);
  tcsetpgrp(slave, job);

  MasterReader reader(master);
  auto shown = [&](std::size_t n) { return [&, n](const std::string& o) { return occurrences(o, prompt) >= n; }; };
  int status = 0;
  run.started = reader.until(shown(1));
  run.single_key_mode = in_single_key_mode(slave);

  // The suspend character, as typed.
  const char suspend = static_cast<char>(before.c_cc[VSUSP]);
  [[maybe_unused]] ssize_t w = write(master, &suspend, 1);
  run.stopped = wait_job(job, status, std::chrono::seconds(5)) && WIFSTOPPED(status);
  tcsetpgrp(slave, getpgrp());
  termios stopped{};
  tcgetattr(slave, &stopped);
  run.settings_given_back = run.stopped && same_settings(stopped, before);

  // Resume in the foreground, as fg does.
  tcsetpgrp(slave, job);
  kill(-job, SIGCONT);
  for (int i = 0; i < 200 && !in_single_key_mode(slave); ++i) usleep(10000);
  run.single_key_again = in_single_key_mode(slave);

  const std::size_t prompts = occurrences(reader.out(), prompt), bells = occurrences(reader.out(), "\a");
  w = write(master, "x", 1);
  run.answers_after_resume = reader.until([&](const std::string& o) {
    return occurrences(o, prompt) > prompts && occurrences(o, "\a") > bells;
  });

  w = write(master, "\x03", 1);
  rusage usage{};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (waitpid(job, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < deadline) {
    reader.until([](const std::string&) { return false; }, std::chrono::milliseconds(10));
  }
  getrusage(RUSAGE_CHILDREN, &usage);
  run.ending = ending_of(status, usage);
  if (!WIFEXITED(status) && !WIFSIGNALED(status)) {
    kill(-job, SIGKILL);
    waitpid(job, nullptr, 0);
    run.ending = Ending{};
  }
  termios after{};
  tcgetattr(slave, &after);
  run.settings_at_end = same_settings(after, before);
  return run;
}

}  // namespace

JobRun run_stopped_and_resumed(std::string_view prompt, const std::vector<std::string>& env) {
  int master = -1, slave = -1;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty failed");
  int report[2];
  if (pipe(report) != 0) throw std::runtime_error("pipe failed");
  const pid_t pid = fork();
  if (pid == 0) {
    close(report[0]);
    const JobRun run = shell(master, slave, prompt, env);
    [[maybe_unused]] ssize_t w = write(report[1], &run, sizeof run);
    _exit(0);
  }
  close(report[1]);
  JobRun run;
  const ssize_t n = read(report[0], &run, sizeof run);
  close(report[0]);
  waitpid(pid, nullptr, 0);
  close(master);
  close(slave);
  if (n != static_cast<ssize_t>(sizeof run)) throw std::runtime_error("the job shell gave no report");
  return run;
}

namespace {

// Reads whatever the terminal has for a while, until it has been quiet.
void drain_quiet(MasterReader& reader) {
  for (std::size_t before = reader.out().size() + 1; before != reader.out().size();) {
    before = reader.out().size();
    reader.until([](const std::string&) { return false; }, std::chrono::milliseconds(150));
  }
}

bool job_step(const JobStep& step, std::size_t since, int master, int slave, pid_t job, MasterReader& reader) {
  int status = 0;
  switch (step.kind) {
    case JobStep::kSend:
      return write(master, step.text.data(), step.text.size()) == static_cast<ssize_t>(step.text.size());
    case JobStep::kWaitFor:
      return reader.until([&](const std::string& o) { return o.find(step.text, since) != std::string::npos; });
    case JobStep::kSuspend: {
      termios t{};
      tcgetattr(slave, &t);
      const char suspend = static_cast<char>(t.c_cc[VSUSP]);
      if (write(master, &suspend, 1) != 1) return false;
      if (!wait_job(job, status, std::chrono::seconds(5)) || !WIFSTOPPED(status)) return false;
      tcsetpgrp(slave, getpgrp());
      drain_quiet(reader);
      return true;
    }
    case JobStep::kShellWrites: {
      const bool ok = write(slave, step.text.data(), step.text.size()) == static_cast<ssize_t>(step.text.size());
      drain_quiet(reader);
      return ok;
    }
    case JobStep::kBackground:
      kill(-job, SIGCONT);
      drain_quiet(reader);
      return true;
    case JobStep::kForeground:
      tcsetpgrp(slave, job);
      kill(-job, SIGCONT);
      return true;
  }
  return false;
}

}  // namespace

JobScript run_job_script(const std::vector<JobStep>& steps, const std::vector<std::string>& env, int rows,
                         int columns) {
  int master = -1, slave = -1;
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty failed");
  int report[2];
  if (pipe(report) != 0) throw std::runtime_error("pipe failed");
  const pid_t shell = fork();
  if (shell == 0) {
    close(report[0]);
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    signal(SIGTTOU, SIG_IGN);
    const pid_t job = fork();
    if (job == 0) {
      setpgid(0, 0);
      tcsetpgrp(slave, getpid());
      signal(SIGTTOU, SIG_DFL);
      dup2(slave, 0);
      dup2(slave, 1);
      dup2(slave, 2);
      close(master);
      if (slave > 2) close(slave);
      exec_program(env);
    }
    setpgid(job, job);
    tcsetpgrp(slave, job);
    MasterReader reader(master);
    JobScript run;
    run.completed = true;
    for (const JobStep& step : steps) {
      const std::size_t since = run.marks.empty() ? 0 : run.marks.back();
      if (run.completed) run.completed = job_step(step, since, master, slave, job, reader);
      run.marks.push_back(reader.out().size());
    }
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    pid_t r = 0;
    while ((r = waitpid(job, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
      reader.until([](const std::string&) { return false; }, std::chrono::milliseconds(10));
    drain_quiet(reader);
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    if (r == job) {
      run.ending = ending_of(status, usage);
    } else {
      kill(-job, SIGKILL);
      waitpid(job, nullptr, 0);
    }
    // The report: completed, the ending, the marks, then the output.
    std::string bytes(reinterpret_cast<const char*>(&run.completed), sizeof run.completed);
    bytes.append(reinterpret_cast<const char*>(&run.ending), sizeof run.ending);
    const std::size_t marks = run.marks.size(), out = reader.out().size();
    bytes.append(reinterpret_cast<const char*>(&marks), sizeof marks);
    bytes.append(reinterpret_cast<const char*>(run.marks.data()), marks * sizeof(std::size_t));
    bytes.append(reinterpret_cast<const char*>(&out), sizeof out);
    bytes += reader.out();
    for (std::size_t done = 0; done < bytes.size();) {
      const ssize_t n = write(report[1], bytes.data() + done, bytes.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    _exit(0);
  }
  close(report[1]);
  const std::string bytes = read_all(report[0]);
  close(report[0]);
  waitpid(shell, nullptr, 0);
  close(master);
  close(slave);
  JobScript run;
  std::size_t at = 0;
  auto take = [&](void* into, std::size_t n) {
    if (at + n > bytes.size()) throw std::runtime_error("the job shell gave no full report");
    std::memcpy(into, bytes.data() + at, n);
    at += n;
  };
  take(&run.completed, sizeof run.completed);
  take(&run.ending, sizeof run.ending);
  std::size_t marks = 0, out = 0;
  take(&marks, sizeof marks);
  run.marks.resize(marks);
  take(run.marks.data(), marks * sizeof(std::size_t));
  take(&out, sizeof out);
  if (at + out != bytes.size()) throw std::runtime_error("the job shell's report is cut short");
  run.out = bytes.substr(at);
  return run;
}

}  // namespace testing_support
