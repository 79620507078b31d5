#include "platform/posix/single_key.hpp"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/posix/display.hpp"

namespace posix {

namespace {

// What the signal handlers share with the main flow. Written before any
// handler is installed; changed afterwards only by the handlers and by the
// main flow with SIGTSTP and SIGCONT held.
struct TerminalState {
  int fd = -1;
  termios original{};
  termios ours{};
  volatile sig_atomic_t have_terminal = 0;
  // Our settings may be in force, so every way out gives the original back.
  volatile sig_atomic_t owed_back = 0;
  // A resume came: the settings are to be taken again before the next use.
  volatile sig_atomic_t take_again = 0;
};
TerminalState g_term;

constexpr int kHandled[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP, SIGCONT};

// The line for standard error at the end, ready for a handler to write as it
// is. Changed only with the handled signals blocked.
struct EndingNote {
  char bytes[4096] = {};
  volatile sig_atomic_t length = 0;
  volatile sig_atomic_t written = 0;
};
EndingNote g_note;

// Async-signal-safe; true if there is a note, written now or before.
bool write_note() {
  if (g_note.length == 0) return false;
  if (g_note.written) return true;
  g_note.written = 1;
  const int saved = errno;
  const char* p = g_note.bytes;
  std::size_t left = static_cast<std::size_t>(g_note.length);
  while (left > 0) {
    const ssize_t n = ::write(STDERR_FILENO, p, left);
    if (n > 0) {
      p += n;
      left -= static_cast<std::size_t>(n);
    } else if (!(n < 0 && errno == EINTR)) {
      break;
    }
  }
  errno = saved;
  return true;
}

// Blocks or unblocks (how as for sigprocmask) a set; safe in a handler.
void mask(int how, const sigset_t& s) { sigprocmask(how, &s, nullptr); }

// tcsetattr from a background process group raises SIGTTOU unless it is
// blocked; giving the settings back must work from there too.
void give_back() {
  if (!g_term.have_terminal || !g_term.owed_back) return;
  sigset_t old;
  const sigset_t ttou = signal_set({SIGTTOU});
  sigprocmask(SIG_BLOCK, &ttou, &old);
  tcsetattr(g_term.fd, TCSANOW, &g_term.original);
  sigprocmask(SIG_SETMASK, &old, nullptr);
  g_term.owed_back = 0;
}

// Our settings, now. From the background the terminal answers with SIGTTOU,
// which stops the process in here until it is continued, and then it tries
// again. Async-signal-safe; called with SIGTSTP and SIGCONT blocked.
void take() {
  if (!g_term.have_terminal) return;
  g_term.owed_back = 1;  // first: an ending while this waits gives the original back
  g_term.take_again = 0;
  while (tcsetattr(g_term.fd, TCSANOW, &g_term.ours) != 0 && errno == EINTR) {
  }
}

void install(int sig, void (*handler)(int)) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  for (int s : kHandled) sigaddset(&sa.sa_mask, s);
  // No SA_RESTART: a read or a wait interrupted by a resume comes back to the
  // main flow, which takes the terminal again before it goes on.
  sa.sa_flags = 0;
  sigaction(sig, &sa, nullptr);
}

// After take(), with SIGCONT held: a SIGCONT that came meanwhile (the fg
// that ended a wait in there) is let through now, so that the resume is noted
// before anything more is drawn; the settings are ours already. Unblocking a
// pending signal delivers it before sigprocmask returns, which every POSIX
// system does alike, unlike a wait for a signal with no time (sigtimedwait,
// which macOS lacks). Async-signal-safe.
void let_resume_through() {
  mask(SIG_UNBLOCK, signal_set({SIGCONT}));
  mask(SIG_BLOCK, signal_set({SIGCONT}));
  g_term.take_again = 0;
}

void on_interrupt(int) {
  write_ending_from_handler();
  give_back();
  _exit(write_note() ? 1 : 0);
}

void on_terminate(int sig) {
  write_ending_from_handler();
  give_back();
  write_note();
  signal(sig, SIG_DFL);
  mask(SIG_UNBLOCK, signal_set({sig}));
  raise(sig);
  _exit(128 + sig);  // not reached: the default action ends the process
}

void on_continue(int) {
  g_term.take_again = 1;
  note_resumed();
}

void on_stop(int) {
  const int saved = errno;
  // The shell's lines while stopped start clean; the resume repaints.
  write_ending_from_handler();
  give_back();
  signal(SIGTSTP, SIG_DFL);
  mask(SIG_UNBLOCK, signal_set({SIGTSTP}));
  raise(SIGTSTP);
  // Continued, by fg or by bg. Single-key mode again before anything more is
  // drawn or read: taken from the background, it stops the job once more
  // (SIGTTOU) until fg. The endings get through meanwhile, so that kill %1
  // still ends a job stopped here.
  mask(SIG_BLOCK, signal_set({SIGTSTP}));
  install(SIGTSTP, on_stop);
  const sigset_t endings = signal_set({SIGINT, SIGQUIT, SIGTERM, SIGHUP});
  mask(SIG_UNBLOCK, endings);
  take();
  mask(SIG_BLOCK, endings);
  // The SIGCONT that did it.
  let_resume_through();
  errno = saved;
}

// Single keys: no line editing, no echo, Return as 13 however the terminal
// was set to translate or drop it, one byte per read. Signals stay on, so
// Ctrl-C, Ctrl-\ and Ctrl-Z reach the handlers.
termios single_key_mode(termios t) {
  t.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ECHONL));
  t.c_iflag &= static_cast<tcflag_t>(~(ICRNL | INLCR | IGNCR));
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  return t;
}

// Another process group has the terminal (one that is not the controlling
// terminal has no foreground to ask about).
bool in_background(int fd) {
  const pid_t group = tcgetpgrp(fd);
  return group != -1 && group != getpgrp();
}

}  // namespace

sigset_t signal_set(std::initializer_list<int> signals) {
  sigset_t s;
  sigemptyset(&s);
  for (int sig : signals) sigaddset(&s, sig);
  return s;
}

SingleKeyTerminal::SingleKeyTerminal(int keys_fd, int display_fd) {
  termios settings{};
  if (isatty(keys_fd) && tcgetattr(keys_fd, &settings) == 0) {
    g_term.fd = keys_fd;
    g_term.original = settings;
    g_term.ours = single_key_mode(settings);
    g_term.have_terminal = 1;
  } else if (isatty(display_fd) && tcgetattr(display_fd, &settings) == 0) {
    g_term.fd = display_fd;
    g_term.original = settings;
    g_term.ours = settings;
    g_term.have_terminal = 1;
  }
  signal(SIGPIPE, SIG_IGN);  // a closed pipe is a write error, handled in order
  install(SIGINT, on_interrupt);
  install(SIGQUIT, on_interrupt);
  install(SIGTERM, on_terminate);
  install(SIGHUP, on_terminate);
  install(SIGTSTP, on_stop);
  install(SIGCONT, on_continue);
  // The terminal must be able to stop a job in the background rather than
  // let it change the settings or read the keys; and a mask inherited from
  // whoever started the program must not hold back what it acts on.
  signal(SIGTTOU, SIG_DFL);
  signal(SIGTTIN, SIG_DFL);
  sigset_t open = signal_set({SIGTTOU, SIGTTIN});
  for (int s : kHandled) sigaddset(&open, s);
  mask(SIG_UNBLOCK, open);
  // TCSANOW, never a flush: keys typed ahead are kept. Started in the
  // background, the program waits here for fg.
  sigset_t old;
  const sigset_t hold = signal_set({SIGTSTP, SIGCONT});
  sigprocmask(SIG_BLOCK, &hold, &old);
  take();
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

SingleKeyTerminal::~SingleKeyTerminal() {
  sigset_t block, old;
  sigemptyset(&block);
  for (int s : kHandled) sigaddset(&block, s);
  sigprocmask(SIG_BLOCK, &block, &old);
  give_back();
  g_term.have_terminal = 0;
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

void set_ending_note(std::string_view line) {
  sigset_t block = signal_set({}), old;
  for (int s : kHandled) sigaddset(&block, s);
  sigprocmask(SIG_BLOCK, &block, &old);
  const std::size_t n = line.size() < sizeof g_note.bytes ? line.size() : sizeof g_note.bytes;
  std::memcpy(g_note.bytes, line.data(), n);
  g_note.length = static_cast<sig_atomic_t>(n);
  g_note.written = 0;
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

bool write_ending_note() {
  sigset_t block = signal_set({}), old;
  for (int s : kHandled) sigaddset(&block, s);
  sigprocmask(SIG_BLOCK, &block, &old);
  const bool noted = write_note();
  sigprocmask(SIG_SETMASK, &old, nullptr);
  return noted;
}

void reclaim_terminal(TerminalUse use) {
  if (!g_term.have_terminal) return;
  if (!g_term.take_again && !(use == TerminalUse::read && in_background(g_term.fd))) return;
  sigset_t old;
  const sigset_t hold = signal_set({SIGTSTP, SIGCONT});
  sigprocmask(SIG_BLOCK, &hold, &old);
  take();
  // If that waited for fg, fg's SIGCONT (held above) asks for nothing more
  // than this and a repaint.
  let_resume_through();
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

}  // namespace posix
