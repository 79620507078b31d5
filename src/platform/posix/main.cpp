// prostate-consult: a self-assessment dialogue in a Japanese text console.
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "flow/flow.hpp"
#include "platform/posix/options.hpp"
#include "platform/posix/process.hpp"
#include "platform/posix/results.hpp"

namespace {

// The help and the version go to standard output; a failed write there is an
// error like any other (think of prostate-consult --help >/dev/full).
int print(const std::string& text) {
  try {
    posix::FdOutput(STDOUT_FILENO).write(text);
    return 0;
  } catch (const posix::WriteError& e) {
    posix::report_write_error(e);
    return 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  // Parsed before the terminal is touched, so a usage error leaves it as it was.
  const posix::CommandLine line = posix::parse_command_line(args, std::getenv("NO_COLOR"));
  switch (line.action) {
    case posix::CommandLine::Action::help: return print(posix::help_text());
    case posix::CommandLine::Action::version: return print(posix::version_text());
    case posix::CommandLine::Action::results:
      return posix::print_results(posix::results_place(std::getenv("XDG_STATE_HOME"), std::getenv("HOME")),
                                  STDOUT_FILENO, STDERR_FILENO);
    case posix::CommandLine::Action::import_results:
      return posix::import_results(posix::results_place(std::getenv("XDG_STATE_HOME"), std::getenv("HOME")),
                                   line.import_from, STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO);
    case posix::CommandLine::Action::usage_error: {
      const std::string text = posix::usage_error_text(line);
      [[maybe_unused]] ssize_t ignored = ::write(STDERR_FILENO, text.data(), text.size());
      return 2;
    }
    case posix::CommandLine::Action::run: break;
  }
  return posix::run_on_process_terminal(dialogue::run_dialogue, line.settings);
}
