// The POSIX process backend: standard input and output as a Console.
#pragma once

#include <functional>
#include <optional>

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
// kernel until asked for.
class FdInput : public terminal::Input {
 public:
  explicit FdInput(int fd) : fd_(fd) {}
  std::optional<unsigned char> read_byte() override;

 private:
  int fd_;
};

// A real sleep per typed pair, never a busy wait: 1000 ticks take 10 ms.
class SleepPause : public terminal::Pause {
 public:
  void pause_ticks(int count) override;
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
};

// Runs body on standard input and output and returns the exit status.
//
// A terminal on standard input is put into single-key mode (no line editing,
// no echo, Return as 13), set without a flush so type-ahead survives, and is
// given back as found on every way out: a halt, Ctrl-C or Ctrl-\ (exit 0),
// SIGTERM or SIGHUP (which then end the process by that signal), a write error
// (exit 1). Ctrl-Z hands the terminal back while stopped and takes it again on
// resume. The output is converted from Shift-JIS to UTF-8 as settings.encoding
// says; the typewriter pause and the cursor homing after a clear belong to a
// terminal on standard output whatever the encoding.
int run_on_process_terminal(const std::function<void(Console&)>& body, const RunSettings& settings = {});

}  // namespace posix
