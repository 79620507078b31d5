#include "platform/posix/display.hpp"

#include <sys/ioctl.h>
#include <sys/select.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "texts/notice.hpp"

namespace posix {

namespace {

constexpr int kRowsWhenUnknown = 25;
constexpr int kRowsNeeded = 24;
constexpr int kColumnsNeeded = 80;

// The ending, ready for a signal handler to write as it is. Changed only with
// the handlers that write it blocked.
struct PreparedEnding {
  char bytes[48] = {};
  volatile sig_atomic_t length = 0;
  int fd = -1;
};
PreparedEnding g_ending;

volatile sig_atomic_t g_resized = 0;
volatile sig_atomic_t g_resumed = 0;

constexpr int kEndingSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP};

void prepare_ending(int fd, int rows) {
  const std::string bytes = ending_bytes(rows);
  sigset_t block, old;
  sigemptyset(&block);
  for (int s : kEndingSignals) sigaddset(&block, s);
  sigprocmask(SIG_BLOCK, &block, &old);
  g_ending.fd = fd;
  g_ending.length = 0;
  if (bytes.size() <= sizeof g_ending.bytes) {
    std::memcpy(g_ending.bytes, bytes.data(), bytes.size());
    g_ending.length = static_cast<sig_atomic_t>(bytes.size());
  }
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

// A background job leaves the shell's screen alone; a terminal that is not
// the controlling one has no foreground to ask about.
bool may_draw(int fd) {
  const pid_t group = tcgetpgrp(fd);
  return group == -1 || group == getpgrp();
}

void on_resize(int) { g_resized = 1; }

// SIGTSTP, SIGCONT and SIGWINCH held from a check of their flags to the wait
// that follows, so that none comes in between unseen; the wait (pselect with
// open()) lets them through, in the same call that starts waiting.
class Held {
 public:
  Held() {
    const sigset_t held = signal_set({SIGTSTP, SIGCONT, SIGWINCH});
    sigprocmask(SIG_BLOCK, &held, &before_);
  }
  ~Held() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  // The mask for the wait.
  sigset_t open() const {
    sigset_t s = before_;
    for (int sig : {SIGTSTP, SIGCONT, SIGWINCH}) sigdelset(&s, sig);
    return s;
  }

 private:
  sigset_t before_{};
};

timespec now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t;
}

long long nanoseconds(const timespec& t) { return static_cast<long long>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec; }

}  // namespace

std::optional<WindowSize> window_size(int fd) {
  winsize w{};
  if (ioctl(fd, TIOCGWINSZ, &w) != 0 || w.ws_row == 0 || w.ws_col == 0) return std::nullopt;
  return WindowSize{w.ws_row, w.ws_col};
}

std::string ending_bytes(int rows) {
  std::string s = "\x1b[0m\x1b[?25h\x1b[" + std::to_string(rows) + ";1H";
  // The row handed to the shell, in the terminal's own colours.
  s += rows == kRowsNeeded ? "\r\n" : "\x1b[K";
  return s;
}

void write_ending_from_handler() {
  const int saved = errno;
  const int fd = g_ending.fd;
  std::size_t left = static_cast<std::size_t>(g_ending.length);
  if (left > 0 && may_draw(fd)) {
    const char* p = g_ending.bytes;
    while (left > 0) {
      const ssize_t n = ::write(fd, p, left);
      if (n > 0) {
        p += n;
        left -= static_cast<std::size_t>(n);
      } else if (!(n < 0 && errno == EINTR)) {
        break;  // the terminal is gone: nothing more to tidy
      }
    }
  }
  errno = saved;
}

void note_resumed() { g_resumed = 1; }

TerminalDisplay::TerminalDisplay(terminal::Output& out, int in_fd, int out_fd)
    : in_fd_(in_fd), out_fd_(out_fd), tap_(out, [this] { catch_up(true); }) {
  struct sigaction sa {};
  sa.sa_handler = on_resize;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGWINCH, &sa, nullptr);
  // Whatever mask the program was started with.
  const sigset_t winch = signal_set({SIGWINCH});
  sigprocmask(SIG_UNBLOCK, &winch, nullptr);
  measure();
}

TerminalDisplay::~TerminalDisplay() {
  g_ending.length = 0;
  signal(SIGWINCH, SIG_DFL);
}

void TerminalDisplay::start() { catch_up(false); }

void TerminalDisplay::end() {
  write_ending_from_handler();
  g_ending.length = 0;
}

std::optional<WindowSize> TerminalDisplay::measure() {
  const auto size = window_size(out_fd_);
  prepare_ending(out_fd_, size ? size->rows : kRowsWhenUnknown);
  return size;
}

bool TerminalDisplay::in_foreground() const { return may_draw(out_fd_); }

// Outside the foreground nothing is drawn; the flags wait for the job to
// come back (the terminal stops it at its next write or read).
bool TerminalDisplay::take_flags() {
  if ((g_resized == 0 && g_resumed == 0) || !in_foreground()) return false;
  g_resized = 0;
  g_resumed = 0;
  return true;
}

void TerminalDisplay::attend(TerminalUse use) {
  reclaim_terminal(use);
  if (take_flags()) tap_.catch_up_when_safe();
}

void TerminalDisplay::catch_up(bool repaint_when_it_fits) {
  bool noticed = false;
  for (;;) {
    reclaim_terminal(TerminalUse::draw);
    const auto size = measure();
    if (!size || (size->rows >= kRowsNeeded && size->columns >= kColumnsNeeded)) {
      if (noticed || repaint_when_it_fits) tap_.repaint();
      return;
    }
    std::string notice = "\x1b[0m\x1b[2J\x1b[H";
    notice += texts::NOTICE_JAPANESE;
    notice += "\r\n";
    notice += texts::NOTICE_ENGLISH;
    tap_.past_tap().write(notice);
    noticed = true;
    // No key is read here: keys typed meanwhile wait for the screen. A
    // change that came while the notice was written is taken at once.
    const Held held;
    const sigset_t open = held.open();
    while (!take_flags()) pselect(0, nullptr, nullptr, nullptr, nullptr, &open);
  }
}

int TerminalDisplay::wait(int fd, const timespec* timeout, TerminalUse use) {
  // pselect rather than ppoll, which macOS lacks: it is POSIX and every
  // system this runs on swaps the mask in the call itself. The one
  // descriptor waited on is standard input, far below FD_SETSIZE.
  fd_set readable;
  FD_ZERO(&readable);
  if (fd >= 0) FD_SET(fd, &readable);
  const Held held;
  attend(use);
  const sigset_t open = held.open();
  const int result = pselect(fd + 1, fd >= 0 ? &readable : nullptr, nullptr, nullptr, timeout, &open);
  const int error = errno;
  if (result < 0 && error == EINTR) attend(use);
  errno = error;
  return result;
}

void TerminalDisplay::Drawing::write(std::string_view bytes) {
  d_.attend(TerminalUse::draw);
  d_.tap_.write(bytes);
}

std::optional<unsigned char> TerminalDisplay::Keys::read_byte() {
  for (;;) {
    if (d_.wait(d_.in_fd_, nullptr, TerminalUse::read) < 0) {
      if (errno != EINTR) return std::nullopt;
      continue;
    }
    unsigned char byte = 0;
    const ssize_t n = ::read(d_.in_fd_, &byte, 1);
    if (n == 1) return byte;
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    return std::nullopt;  // end of input, or an error that will not go away
  }
}

void TerminalDisplay::Typing::pause_ticks(int count) {
  if (count <= 0) return;
  const long long until = nanoseconds(now()) + static_cast<long long>(count) * 10'000LL;
  for (;;) {
    const long long left = until - nanoseconds(now());
    if (left <= 0) return;
    const timespec wait{static_cast<time_t>(left / 1'000'000'000LL), static_cast<long>(left % 1'000'000'000LL)};
    if (d_.wait(-1, &wait, TerminalUse::draw) >= 0 || errno != EINTR) return;
  }
}

}  // namespace posix
