#include "platform/posix/options.hpp"

#include <array>

#ifndef PC_VERSION
#error "PC_VERSION must give the program's version"
#endif

namespace posix {

namespace {

constexpr std::string_view kProgram = "prostate-consult";

// The length of the well-formed UTF-8 sequence at the start of s, or 0.
std::size_t utf8_length(std::string_view s) {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char b = at(0);
  const std::size_t n = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
  // The second byte's range also rules out overlong forms, surrogates and
  // code points above U+10FFFF.
  const unsigned char low = b == 0xE0 ? 0xA0 : b == 0xF0 ? 0x90 : 0x80;
  const unsigned char high = b == 0xED ? 0x9F : b == 0xF4 ? 0x8F : 0xBF;
  if (n == 0 || s.size() < n || at(1) < low || at(1) > high) return 0;
  for (std::size_t i = 2; i < n; ++i)
    if (at(i) < 0x80 || at(i) > 0xBF) return 0;
  return n;
}

CommandLine usage_error(std::string message) {
  CommandLine line;
  line.action = CommandLine::Action::usage_error;
  line.error = std::string(kProgram) + ": " + message;
  return line;
}

enum class Long { none, help, version, encoding, keep_result, results, import_results };

constexpr std::array<std::pair<std::string_view, Long>, 6> kLongs{{
    {"help", Long::help},
    {"version", Long::version},
    {"encoding", Long::encoding},
    {"keep-result", Long::keep_result},
    {"results", Long::results},
    {"import-results", Long::import_results},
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
constexpr std::array<std::pair<std::string_view, Encoding>, 7> kEncodingNames{{
    {"auto", Encoding::automatic},
    {"utf-8", Encoding::utf8},
    {"utf8", Encoding::utf8},
    {"sjis", Encoding::sjis},
    {"shift_jis", Encoding::sjis},
    {"shift-jis", Encoding::sjis},
    {"cp932", Encoding::sjis},
}};

bool parse_encoding(std::string_view value, Encoding& encoding) {
  std::string lower(value);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  for (const auto& [name, which] : kEncodingNames)
    if (lower == name) {
      encoding = which;
      return true;
    }
  return false;
}

// "auto, utf-8, ... or cp932": every name --encoding takes.
std::string encoding_names() {
  std::string list;
  for (std::size_t i = 0; i < kEncodingNames.size(); ++i) {
    if (i > 0) list += i + 1 == kEncodingNames.size() ? " or " : ", ";
    list += kEncodingNames[i].first;
  }
  return list;
}

}  // namespace

// An argument as it may safely be shown on a terminal: the control characters
// a terminal acts on are written as escapes of their bytes, so a stray ESC or
// CSI in an argument cannot move the cursor. Those are the C0 controls and
// DEL, and the C1 controls both as UTF-8 (U+0080 to U+009F, which a UTF-8
// terminal obeys) and as bare bytes 0x80 to 0x9F (which an 8-bit terminal
// obeys) where they are not part of a UTF-8 character. Other UTF-8 text goes
// through as it is.
std::string printable(std::string_view arg) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string s;
  auto escape = [&](std::string_view bytes) {
    for (char c : bytes) {
      const auto b = static_cast<unsigned char>(c);
      s += "\\x";
      s += kHex[b >> 4];
      s += kHex[b & 0xF];
    }
  };
  for (std::size_t i = 0; i < arg.size();) {
    const auto b = static_cast<unsigned char>(arg[i]);
    const std::size_t n = b < 0x80 ? 1 : utf8_length(arg.substr(i));
    const bool c1_as_utf8 = n == 2 && b == 0xC2 && static_cast<unsigned char>(arg[i + 1]) <= 0x9F;
    if (n == 0) {
      // Not UTF-8: a bare byte, shown as it is unless it is a C1 control.
      if (b <= 0x9F) escape(arg.substr(i, 1));
      else s += arg[i];
      ++i;
    } else if (b < 0x20 || b == 0x7F || c1_as_utf8) {
      escape(arg.substr(i, n));
      i += n;
    } else {
      s += arg.substr(i, n);
      i += n;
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
      const std::string full = "--" + std::string(long_name(which));
      if (which == Long::encoding || which == Long::import_results) {
        std::string_view value;
        if (eq != std::string_view::npos) {
          value = arg.substr(eq + 1);
        } else if (i + 1 < args.size()) {
          value = args[++i];
        } else {
          return usage_error("option '" + full + "' requires an argument");
        }
        if (which == Long::import_results) {
          if (value.empty()) return usage_error("option '" + full + "' requires a file, or - for standard input");
          line.action = CommandLine::Action::import_results;
          line.import_from = value;
          return line;
        }
        if (!parse_encoding(value, line.settings.encoding))
          return usage_error("invalid encoding '" + printable(value) + "' (choose " + encoding_names() + ")");
        continue;
      }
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
         "cancer, for a text console of 80 columns by 25 rows (24 rows at the least).\n"
         "Twenty yes/no questions give two scores; every choice is a single key.\n"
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
         "      --import-results=FILE\n"
         "                         add the results in FILE not kept yet, and exit;\n"
         "                         FILE as --results prints it or the browser edition\n"
         "                         exports it, or - for standard input\n"
         "Only the first of --help, --version, --results and --import-results is done.\n"
         "\n"
         "Results are kept only when asked, on this machine alone, in\n"
         "  $XDG_STATE_HOME/prostate-consult/results.csv\n"
         "(~/.local/state/prostate-consult/results.csv when XDG_STATE_HOME is unset);\n"
         "delete that file to remove them. A result that cannot be kept is said on\n"
         "standard error once the dialogue has ended. To move them or keep a copy:\n"
         "  prostate-consult --results > copy.csv\n"
         "  prostate-consult --import-results copy.csv     (here or on another machine)\n"
         "Importing only appends: a result already kept is not added again.\n"
         "\n"
         "Ctrl-C (or Ctrl-\\) ends the program at any moment; Ctrl-Z suspends it.\n"
         "On a terminal the screens are drawn in their own colours, white on black;\n"
         "with NO_COLOR set and not empty, a terminal gets no colours.\n"
         "Exit status: 0 for every ending, 1 for a write error or a result not kept\n"
         "(with --results or --import-results: a line or a file that could not be\n"
         "read, or results not imported), 2 for a usage error.\n"
         "The manual, once installed: man prostate-consult; in a source tree built as\n"
         "the README says: man ./build/app/man/prostate-consult.1\n";
}

std::string version_text() { return std::string(kProgram) + " " + PC_VERSION + "\n"; }

std::string usage_error_text(const CommandLine& line) {
  return line.error + "\nTry '" + std::string(kProgram) + " --help'.\n";
}

}  // namespace posix
