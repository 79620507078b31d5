#include "platform/posix/process.hpp"

#include <langinfo.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/posix/display.hpp"
#include "platform/posix/results.hpp"
#include "platform/posix/single_key.hpp"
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
    if (before_each_read_) before_each_read_();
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

// The screens on standard input and output, the terminal given back
// afterwards.
int run_screens(const std::function<void(Console&)>& body, const RunSettings& settings,
                terminal::ResultSink* results) {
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
  FdInput in(STDIN_FILENO, [] { reclaim_terminal(TerminalUse::read); });
  terminal::NoPause no_pause;
  Console console(display ? display->output() : out, display ? display->input() : static_cast<Input&>(in),
                  display ? display->pause() : static_cast<Pause&>(no_pause),
                  terminal::ConsoleOptions{.home_after_clear = to_terminal, .results = results});

  SingleKeyTerminal terminal(STDIN_FILENO, STDOUT_FILENO);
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

}  // namespace

int run_on_process_terminal(const std::function<void(Console&)>& body, const RunSettings& settings) {
  std::unique_ptr<ResultsFile> results;
  if (settings.keep_result)
    results = std::make_unique<ResultsFile>(results_place(std::getenv("XDG_STATE_HOME"), std::getenv("HOME")),
                                            [](const std::string& line) { set_ending_note(line); });
  int status = run_screens(body, settings, results.get());
  // Only now is the terminal the shell's again.
  if (write_ending_note() && status == 0) status = 1;
  return status;
}

}  // namespace posix
