// The program's command line: options, their texts and the usage errors.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/posix/process.hpp"

namespace posix {

struct CommandLine {
  enum class Action { run, help, version, results, import_results, usage_error };
  Action action = Action::run;
  RunSettings settings;
  std::string import_from;  // for import_results: the file, "-" for standard input
  std::string error;        // for a usage error: the line that names what is wrong
};

// args are the arguments after the program's name; no_color is the value of
// NO_COLOR, or null when it is not set. Options may be abbreviated while they
// stay unambiguous and come before or after any argument, as with getopt_long;
// the first of --help, --version, --results and --import-results wins
// (--encoding and --keep-result mean nothing to them), and the program takes
// no arguments but the file of --import-results.
CommandLine parse_command_line(const std::vector<std::string_view>& args, const char* no_color);

// An argument or a path as it may safely be shown on a terminal: control
// bytes are written as escapes, so a stray ESC cannot move the cursor.
std::string printable(std::string_view text);

std::string help_text();
std::string version_text();
// What goes to standard error for a usage error: its line, then the pointer to
// --help.
std::string usage_error_text(const CommandLine& line);

}  // namespace posix
