#include "platform/posix/process.hpp"

#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <memory>
#include <string>

#include "platform/posix/display.hpp"
#include "terminal/no_color.hpp"
#include "terminal/own_colours.hpp"
#include "terminal/sjis_utf8.hpp"

namespace posix {

using terminal::Input;
using terminal::Output;
using terminal::Pause;

void FdOutput::write(std::string_view bytes) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd_, p, left);
    if (n > 0) {
      p += n;
      left -= static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd pfd{fd_, POLLOUT, 0};
      ::poll(&pfd, 1, -1);
    } else {
      throw WriteError{n < 0 ? errno : EIO};
    }
  }
}

void report_write_error(const WriteError& e) {
  if (e.error == EPIPE) return;
  const std::string line = std::string("prostate-consult: write error: ") + std::strerror(e.error) + "\n";
  [[maybe_unused]] ssize_t ignored = ::write(STDERR_FILENO, line.data(), line.size());
}

std::optional<unsigned char> FdInput::read_byte() {
  for (;;) {
    unsigned char byte = 0;
    const ssize_t n = ::read(fd_, &byte, 1);
    if (n == 1) return byte;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd pfd{fd_, POLLIN, 0};
      ::poll(&pfd, 1, -1);
      continue;
    }
    return std::nullopt;  // end of input, or an error that will not go away
  }
}

namespace {

// What the signal handlers share with the rest of the process. Written before
// any handler is installed, read (and raw_active flipped) only with those
// signals blocked or from inside a handler, which blocks the others.
struct TerminalState {
  int fd = -1;
  termios original{};
  termios raw{};
  volatile sig_atomic_t have_terminal = 0;
  volatile sig_atomic_t raw_active = 0;
};
TerminalState g_term;

constexpr int kHandled[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP, SIGCONT};

// tcsetattr from a background process group raises SIGTTOU unless it is
// blocked; giving the settings back must work from there too.
void set_terminal(const termios& t) {
  sigset_t block, old;
  sigemptyset(&block);
  sigaddset(&block, SIGTTOU);
  pthread_sigmask(SIG_BLOCK, &block, &old);
  tcsetattr(g_term.fd, TCSANOW, &t);
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

void give_back() {
  if (g_term.have_terminal && g_term.raw_active) {
    set_terminal(g_term.original);
    g_term.raw_active = 0;
  }
}

// Only a foreground process may take the terminal; in the background the
// settings stay the shell's until the job is brought back.
void take_if_foreground() {
  if (!g_term.have_terminal || g_term.raw_active) return;
  if (tcgetpgrp(g_term.fd) != getpgrp()) return;
  tcsetattr(g_term.fd, TCSANOW, &g_term.raw);
  g_term.raw_active = 1;
}

void install(int sig, void (*handler)(int)) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  for (int s : kHandled) sigaddset(&sa.sa_mask, s);
  sa.sa_flags = SA_RESTART;
  sigaction(sig, &sa, nullptr);
}

// One signal blocked or unblocked (how as for sigprocmask); safe in a handler.
void mask_one(int how, int sig) {
  sigset_t s;
  sigemptyset(&s);
  sigaddset(&s, sig);
  sigprocmask(how, &s, nullptr);
}

void on_interrupt(int) {
  write_ending_from_handler();
  give_back();
  _exit(0);
}

void on_terminate(int sig) {
  write_ending_from_handler();
  give_back();
  signal(sig, SIG_DFL);
  mask_one(SIG_UNBLOCK, sig);
  raise(sig);
  _exit(128 + sig);  // not reached: the default action ends the process
}

void on_continue(int) {
  const int saved = errno;
  take_if_foreground();
  note_resumed();
  errno = saved;
}

void on_stop(int) {
  const int saved = errno;
  // The shell's lines while stopped start clean; the resume repaints.
  write_ending_from_handler();
  give_back();
  signal(SIGTSTP, SIG_DFL);
  mask_one(SIG_UNBLOCK, SIGTSTP);
  raise(SIGTSTP);
  // Resumed. The SIGCONT that did it is let through here, so the resume is
  // noted before anything more is drawn.
  mask_one(SIG_UNBLOCK, SIGCONT);
  mask_one(SIG_BLOCK, SIGCONT);
  mask_one(SIG_BLOCK, SIGTSTP);
  install(SIGTSTP, on_stop);
  take_if_foreground();
  errno = saved;
}

void install_handlers() {
  signal(SIGPIPE, SIG_IGN);  // a closed pipe is a write error, handled in order
  install(SIGINT, on_interrupt);
  install(SIGQUIT, on_interrupt);
  install(SIGTERM, on_terminate);
  install(SIGHUP, on_terminate);
  install(SIGTSTP, on_stop);
  install(SIGCONT, on_continue);
}

// Single keys: no line editing, no echo, Return as 13, one byte per read.
// Signals stay on, so Ctrl-C, Ctrl-\ and Ctrl-Z reach the handlers.
termios single_key_mode(termios t) {
  t.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ECHONL));
  t.c_iflag &= static_cast<tcflag_t>(~(ICRNL | INLCR | IGNCR));
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  return t;
}

class SingleKeyTerminal {
 public:
  explicit SingleKeyTerminal(int fd) {
    termios original{};
    if (!isatty(fd) || tcgetattr(fd, &original) != 0) {
      install_handlers();
      return;
    }
    g_term.fd = fd;
    g_term.original = original;
    g_term.raw = single_key_mode(original);
    g_term.have_terminal = 1;
    install_handlers();
    sigset_t block, old;
    sigemptyset(&block);
    for (int s : kHandled) sigaddset(&block, s);
    sigprocmask(SIG_BLOCK, &block, &old);
    // TCSANOW, never a flush: keys typed ahead are kept.
    if (tcsetattr(fd, TCSANOW, &g_term.raw) == 0) g_term.raw_active = 1;
    sigprocmask(SIG_SETMASK, &old, nullptr);
  }
  ~SingleKeyTerminal() {
    sigset_t block, old;
    sigemptyset(&block);
    for (int s : kHandled) sigaddset(&block, s);
    sigprocmask(SIG_BLOCK, &block, &old);
    give_back();
    sigprocmask(SIG_SETMASK, &old, nullptr);
  }
  SingleKeyTerminal(const SingleKeyTerminal&) = delete;
  SingleKeyTerminal& operator=(const SingleKeyTerminal&) = delete;
};

bool locale_is_utf8() {
  std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
}

bool wants_utf8(Encoding encoding, bool to_terminal) {
  switch (encoding) {
    case Encoding::sjis: return false;
    case Encoding::utf8: return true;
    case Encoding::automatic: break;
  }
  return to_terminal && locale_is_utf8();
}

}  // namespace

int run_on_process_terminal(const std::function<void(Console&)>& body, const RunSettings& settings) {
  const bool to_terminal = isatty(STDOUT_FILENO) == 1;
  const bool utf8 = wants_utf8(settings.encoding, to_terminal);

  // The stream flows Console -> [screen model] -> [own colours or none] ->
  // [UTF-8] -> standard output.
  FdOutput fd_out(STDOUT_FILENO);
  std::unique_ptr<terminal::Utf8Output> utf8_out;
  if (utf8) utf8_out = std::make_unique<terminal::Utf8Output>(fd_out);
  Output& encoded = utf8 ? static_cast<Output&>(*utf8_out) : fd_out;
  // Colours are a terminal's affair: into a pipe or a file the stream stays
  // exact.
  std::unique_ptr<Output> coloured;
  if (to_terminal && settings.no_color) coloured = std::make_unique<terminal::NoColorOutput>(encoded);
  if (to_terminal && !settings.no_color) coloured = std::make_unique<terminal::OwnColoursOutput>(encoded);
  Output& out = coloured ? *coloured : encoded;
  // On a terminal the console draws through a model of the screen, and keys
  // and pauses wait where a resume or a window change can be answered. The
  // model sees the stream first, so a repaint is coloured and converted like
  // everything else.
  std::unique_ptr<TerminalDisplay> display;
  if (to_terminal) display = std::make_unique<TerminalDisplay>(out, STDIN_FILENO, STDOUT_FILENO);
  FdInput in(STDIN_FILENO);
  terminal::NoPause no_pause;
  Console console(display ? display->output() : out, display ? display->input() : static_cast<Input&>(in),
                  display ? display->pause() : static_cast<Pause&>(no_pause),
                  terminal::ConsoleOptions{.home_after_clear = to_terminal});

  SingleKeyTerminal terminal(STDIN_FILENO);
  int status = 1;
  try {
    if (display) display->start();
    status = terminal::run_until_halt(console, body);
  } catch (const WriteError& e) {
    report_write_error(e);
  }
  if (display) display->end();
  return status;
}

}  // namespace posix
