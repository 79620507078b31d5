// The terminal the program runs on, as a job of the shell: single-key mode,
// the signals that end, stop and resume the program, and the rule that only
// the foreground job draws and reads.
#pragma once

#include <signal.h>

#include <initializer_list>
#include <string_view>

namespace posix {

// A set of signals, for the masks; safe in a signal handler.
sigset_t signal_set(std::initializer_list<int> signals);

// While it lives, a terminal on keys_fd is in single-key mode: no line
// editing, no echo, Return as 13, one byte per read, signals still on. It is
// set without a flush, so type-ahead survives, and given back as found on
// every way out: when destroyed, on Ctrl-C or Ctrl-\ (exit 0), on SIGTERM or
// SIGHUP (which then end the process by that signal), and while stopped.
// With the keys coming from elsewhere, a terminal on display_fd is used as
// it is, for the job control alone. The handlers for those signals are
// installed in any case.
class SingleKeyTerminal {
 public:
  SingleKeyTerminal(int keys_fd, int display_fd);
  ~SingleKeyTerminal();
  SingleKeyTerminal(const SingleKeyTerminal&) = delete;
  SingleKeyTerminal& operator=(const SingleKeyTerminal&) = delete;
};

enum class TerminalUse { draw, read };

// For the main flow, before it draws or reads a key. After a resume the
// settings are taken again, since the shell may have changed them meanwhile.
// From the background the terminal refuses that with SIGTTOU, which stops the
// job right here until fg continues it: a job sent to the background writes
// nothing, reads nothing and leaves the terminal's settings alone. Before a
// read the same is done whenever the job is found in the background, where
// the read itself would be stopped and go on with whatever settings the
// terminal had by then.
void reclaim_terminal(TerminalUse use);

// A line for standard error after the run, however it ends (a halt, Ctrl-C,
// SIGTERM, ...): written once the terminal has been given back, so it never
// lands inside a screen, and the run then ends with status 1 (or by its
// signal). A later line replaces an earlier one; at most 4 KiB are kept.
void set_ending_note(std::string_view line);
// For the main flow after the terminal is given back: writes the note if
// there is one and it has not been written; true if there is one.
bool write_ending_note();

}  // namespace posix
