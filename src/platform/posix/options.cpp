#include "platform/posix/options.hpp"

#include <array>

#ifndef PC_VERSION
#error "PC_VERSION must give the program's version"
#endif

namespace posix {

namespace {

constexpr std::string_view kProgram = "prostate-consult";

CommandLine usage_error(std::string message) {
  CommandLine line;
  line.action = CommandLine::Action::usage_error;
  line.error = std::string(kProgram) + ": " + message;
  return line;
}

enum class Long { none, help, version, encoding, keep_result, results };

constexpr std::array<std::pair<std::string_view, Long>, 5> kLongs{{
    {"help", Long::help},
    {"version", Long::version},
    {"encoding", Long::encoding},
    {"keep-result", Long::keep_result},
    {"results", Long::results},
}};

std::string_view long_name(Long which) {
  for (const auto& [full, w] : kLongs)
    if (w == which) return full;
  return {};
}

// A long option's name, or a prefix of exactly one (all of them differ in
// their first letter, so any prefix is unambiguous).
Long long_option(std::string_view name) {
  if (name.empty()) return Long::none;
  for (const auto& [full, which] : kLongs)
    if (full.starts_with(name)) return which;
  return Long::none;
}

// The encodings by the names people give them, in any case.
bool parse_encoding(std::string_view value, Encoding& encoding) {
  static constexpr std::array<std::pair<std::string_view, Encoding>, 7> kNames{{
      {"auto", Encoding::automatic},
      {"utf-8", Encoding::utf8},
      {"utf8", Encoding::utf8},
      {"sjis", Encoding::sjis},
      {"shift_jis", Encoding::sjis},
      {"shift-jis", Encoding::sjis},
      {"cp932", Encoding::sjis},
  }};
  std::string lower(value);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  for (const auto& [name, which] : kNames)
    if (lower == name) {
      encoding = which;
      return true;
    }
  return false;
}

}  // namespace

// An argument as it may safely be shown on a terminal: control bytes are
// written as escapes, so a stray ESC in an argument cannot move the cursor.
std::string printable(std::string_view arg) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string s;
  for (char c : arg) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) {
      s += "\\x";
      s += kHex[b >> 4];
      s += kHex[b & 0xF];
    } else {
      s += c;
    }
  }
  return s;
}

CommandLine parse_command_line(const std::vector<std::string_view>& args, const char* no_color) {
  CommandLine line;
  line.settings.no_color = no_color != nullptr && no_color[0] != '\0';
  // As getopt_long permutes them, arguments are reported only when no option
  // before or after them ends the parse.
  std::string_view first_operand;
  bool have_operand = false;
  bool options_ended = false;
  auto operand = [&](std::string_view arg) {
    if (!have_operand) first_operand = arg;
    have_operand = true;
  };

  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (options_ended || arg == "-" || !arg.starts_with('-')) {
      operand(arg);
    } else if (arg == "--") {
      options_ended = true;
    } else if (arg.starts_with("--")) {
      const std::size_t eq = arg.find('=');
      const std::string_view name = arg.substr(2, eq == std::string_view::npos ? eq : eq - 2);
      const Long which = long_option(name);
      if (which == Long::none) return usage_error("unrecognized option '" + printable(arg) + "'");
      if (which == Long::encoding) {
        std::string_view value;
        if (eq != std::string_view::npos) {
          value = arg.substr(eq + 1);
        } else if (i + 1 < args.size()) {
          value = args[++i];
        } else {
          return usage_error("option '--encoding' requires an argument");
        }
        if (!parse_encoding(value, line.settings.encoding))
          return usage_error("invalid encoding '" + printable(value) + "' (choose auto, sjis or utf-8)");
        continue;
      }
      const std::string full = "--" + std::string(long_name(which));
      if (eq != std::string_view::npos) return usage_error("option '" + full + "' doesn't allow an argument");
      if (which == Long::keep_result) {
        line.settings.keep_result = true;
        continue;
      }
      line.action = which == Long::help      ? CommandLine::Action::help
                    : which == Long::version ? CommandLine::Action::version
                                             : CommandLine::Action::results;
      return line;
    } else {
      // A cluster of short options, such as -hV.
      for (char c : arg.substr(1)) {
        if (c == 'h' || c == 'V') {
          line.action = c == 'h' ? CommandLine::Action::help : CommandLine::Action::version;
          return line;
        }
        return usage_error("invalid option -- '" + printable(std::string_view(&c, 1)) + "'");
      }
    }
  }
  if (have_operand) return usage_error("extra operand '" + printable(first_operand) + "'");
  return line;
}

std::string help_text() {
  return "Usage: prostate-consult [OPTION]...\n"
         "A self-assessment dialogue in Japanese on prostatic hypertrophy and prostate\n"
         "cancer, for a text console of 80 columns by 25 rows. Twenty yes/no questions\n"
         "give two scores; every choice is a single key.\n"
         "\n"
         "The program gives no medical diagnosis: the scores only count the answers.\n"
         "See a doctor about any complaint.\n"
         "\n"
         "  -h, --help             show this help and exit\n"
         "  -V, --version          show the version and exit\n"
         "      --encoding=WHICH   the output's encoding, named in any case:\n"
         "                           auto       the default: UTF-8 on a terminal whose\n"
         "                                      locale is UTF-8, else Shift-JIS\n"
         "                           utf-8      UTF-8 everywhere, into a pipe or a file\n"
         "                                      too (also: utf8)\n"
         "                           sjis       Shift-JIS everywhere (also: shift_jis,\n"
         "                                      shift-jis, cp932)\n"
         "      --keep-result      keep the result of each verdict shown, with its date\n"
         "      --results          print the kept results as CSV (UTF-8) and exit\n"
         "\n"
         "Results are kept only when asked, on this machine alone, in\n"
         "  $XDG_STATE_HOME/prostate-consult/results.csv\n"
         "(~/.local/state/prostate-consult/results.csv when XDG_STATE_HOME is unset);\n"
         "delete that file to remove them. A result that cannot be kept is said on\n"
         "standard error once the dialogue has ended.\n"
         "\n"
         "Ctrl-C (or Ctrl-\\) ends the program at any moment; Ctrl-Z suspends it.\n"
         "On a terminal the screens are drawn in their own colours, white on black;\n"
         "with NO_COLOR set and not empty, a terminal gets no colours.\n"
         "Exit status: 0 for every ending, 1 for a write error or a result not kept\n"
         "(with --results: a line or a file that could not be read), 2 for a usage error.\n"
         "The manual: man prostate-consult\n";
}

std::string version_text() { return std::string(kProgram) + " " + PC_VERSION + "\n"; }

std::string usage_error_text(const CommandLine& line) {
  return line.error + "\nTry '" + std::string(kProgram) + " --help'.\n";
}

}  // namespace posix
