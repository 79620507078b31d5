// The POSIX process backend: standard input and output as a Console.
#pragma once

#include <functional>
#include <optional>
#include <utility>

#include "terminal/console.hpp"

namespace posix {

using terminal::Console;

// Raised by FdOutput when the kernel refuses bytes (EPIPE, EIO, ...).
struct WriteError {
  int error;
};

// Says so on standard error, unless the error is a closed pipe: whoever
// closed it no longer wants the output.
void report_write_error(const WriteError& e);

// Writes every byte before returning, across partial writes and EINTR.
class FdOutput : public terminal::Output {
 public:
  explicit FdOutput(int fd) : fd_(fd) {}
  void write(std::string_view bytes) override;

 private:
  int fd_;
};

// One byte per read(2); nothing is read ahead, so type-ahead stays with the
// kernel until asked for. before_each_read, if given, runs before every
// read, a read interrupted by a signal included.
class FdInput : public terminal::Input {
 public:
  explicit FdInput(int fd, std::function<void()> before_each_read = {})
      : fd_(fd), before_each_read_(std::move(before_each_read)) {}
  std::optional<unsigned char> read_byte() override;

 private:
  int fd_;
  std::function<void()> before_each_read_;
};

enum class Encoding {
  automatic,  // UTF-8 on a terminal whose locale is UTF-8, else Shift-JIS
  sjis,       // the Shift-JIS bytes as they are, everywhere
  utf8,       // UTF-8 everywhere, into a pipe or a file too
};

// How the command line and the environment ask the run to behave.
struct RunSettings {
  Encoding encoding = Encoding::automatic;
  // NO_COLOR was set and not empty; honoured only on a terminal, so a pipe or
  // a file still gets the exact stream.
  bool no_color = false;
  // --keep-result: each verdict's result goes to the results file
  // (results.hpp).
  bool keep_result = false;
};

// Runs body on standard input and output and returns the exit status.
//
// A terminal on standard input is put into single-key mode and given back as
// found on every way out (SingleKeyTerminal): a halt, Ctrl-C or Ctrl-\ (exit
// 0), SIGTERM or SIGHUP (which then end the process by that signal), a write
// error (exit 1). Ctrl-Z hands the terminal back while stopped; in the
// background the job is stopped at its next write or read until fg, which
// takes the terminal again. The output is converted from Shift-JIS to UTF-8 as
// settings.encoding says; the typewriter pause and the cursor homing after a
// clear belong to a terminal on standard output whatever the encoding, and so
// do the colours: the program's own white on black, or none with NO_COLOR. On
// a terminal every ending also resets the attributes, shows the cursor and
// leaves it at the start of the last row; a resume or a window change
// repaints the screen, and a window smaller than 80 by 24 gets a notice until
// it is large enough (TerminalDisplay). With settings.keep_result each
// verdict's result goes to the results file (ResultsFile); one that cannot be
// kept changes nothing on the screens, and the run ends with a line on
// standard error saying why, after the terminal is given back, and status 1.
int run_on_process_terminal(const std::function<void(Console&)>& body, const RunSettings& settings = {});

}  // namespace posix
