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

PtyProgram::PtyProgram(const std::vector<std::string>& env) {
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty failed");
  tcgetattr(slave_, &before_);
  pid_ = fork();
  if (pid_ == 0) {
    setsid();
    ioctl(slave_, TIOCSCTTY, 0);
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
  close(master_);
  close(slave_);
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
