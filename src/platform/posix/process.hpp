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

// Runs body on standard input and output and returns the exit status.
//
// A terminal on standard input is put into single-key mode (no line editing,
// no echo, Return as 13), set without a flush so type-ahead survives, and is
// given back as found on every way out: a halt, Ctrl-C or Ctrl-\ (exit 0),
// SIGTERM or SIGHUP (which then end the process by that signal), a write error
// (exit 1). Ctrl-Z hands the terminal back while stopped and takes it again on
// resume. Output to a UTF-8 terminal is converted from Shift-JIS; anything else
// gets the Shift-JIS bytes as they are. The typewriter pause sleeps only when
// standard output is a terminal.
int run_on_process_terminal(const std::function<void(Console&)>& body);

}  // namespace posix
