#include "platform/posix/options.hpp"

#include <gtest/gtest.h>

namespace posix {
namespace {

using Action = CommandLine::Action;

TEST(CommandLineTest, OptionsAndTheirErrors) {
  struct Case {
    std::vector<std::string_view> args;
    Action action;
    Encoding encoding;
    std::string error;
  } cases[] = {
      {{}, Action::run, Encoding::automatic, ""},
      {{"--"}, Action::run, Encoding::automatic, ""},
      {{"-h"}, Action::help, Encoding::automatic, ""},
      {{"--help"}, Action::help, Encoding::automatic, ""},
      {{"--he"}, Action::help, Encoding::automatic, ""},
      {{"-V"}, Action::version, Encoding::automatic, ""},
      {{"--version"}, Action::version, Encoding::automatic, ""},
      {{"--v"}, Action::version, Encoding::automatic, ""},
      {{"--encoding=sjis"}, Action::run, Encoding::sjis, ""},
      {{"--encoding=utf-8"}, Action::run, Encoding::utf8, ""},
      {{"--encoding", "utf-8"}, Action::run, Encoding::utf8, ""},
      {{"--enc=utf-8", "--encoding=auto"}, Action::run, Encoding::automatic, ""},
      // The first of --help and --version wins, whatever follows; arguments
      // are reported only when neither comes.
      {{"-Vh"}, Action::version, Encoding::automatic, ""},
      {{"--help", "--bogus"}, Action::help, Encoding::automatic, ""},
      {{"extra", "--version"}, Action::version, Encoding::automatic, ""},
      {{"--bogus", "--help"}, Action::usage_error, Encoding::automatic,
       "prostate-consult: unrecognized option '--bogus'"},
      {{"--encoding=latin1"}, Action::usage_error, Encoding::automatic,
       "prostate-consult: invalid encoding 'latin1' (choose auto, utf-8, utf8, sjis, shift_jis, shift-jis or cp932)"},
      // The names people give the encodings, in any case.
      {{"--encoding=UTF-8"}, Action::run, Encoding::utf8, ""},
      {{"--encoding=utf8"}, Action::run, Encoding::utf8, ""},
      {{"--encoding=Utf8"}, Action::run, Encoding::utf8, ""},
      {{"--encoding=SJIS"}, Action::run, Encoding::sjis, ""},
      {{"--encoding=Shift_JIS"}, Action::run, Encoding::sjis, ""},
      {{"--encoding=shift-jis"}, Action::run, Encoding::sjis, ""},
      {{"--encoding", "CP932"}, Action::run, Encoding::sjis, ""},
      {{"--encoding=sjis", "--encoding=AUTO"}, Action::run, Encoding::automatic, ""},
      {{"--encoding=utf_8"}, Action::usage_error, Encoding::automatic,
       "prostate-consult: invalid encoding 'utf_8' (choose auto, utf-8, utf8, sjis, shift_jis, shift-jis or cp932)"},
      {{"--encoding=shiftjis"}, Action::usage_error, Encoding::automatic,
       "prostate-consult: invalid encoding 'shiftjis' (choose auto, utf-8, utf8, sjis, shift_jis, shift-jis or cp932)"},
      {{"--encoding="}, Action::usage_error, Encoding::automatic,
       "prostate-consult: invalid encoding '' (choose auto, utf-8, utf8, sjis, shift_jis, shift-jis or cp932)"},
      {{"--encoding"}, Action::usage_error, Encoding::automatic,
       "prostate-consult: option '--encoding' requires an argument"},
      {{"--help=all"}, Action::usage_error, Encoding::automatic,
       "prostate-consult: option '--help' doesn't allow an argument"},
      // No name at all is no prefix of one.
      {{"--=x"}, Action::usage_error, Encoding::automatic, "prostate-consult: unrecognized option '--=x'"},
      {{"--="}, Action::usage_error, Encoding::automatic, "prostate-consult: unrecognized option '--='"},
      {{"---"}, Action::usage_error, Encoding::automatic, "prostate-consult: unrecognized option '---'"},
      {{"--helpme"}, Action::usage_error, Encoding::automatic, "prostate-consult: unrecognized option '--helpme'"},
      {{"-x"}, Action::usage_error, Encoding::automatic, "prostate-consult: invalid option -- 'x'"},
      {{"-hx"}, Action::help, Encoding::automatic, ""},
      {{"-xh"}, Action::usage_error, Encoding::automatic, "prostate-consult: invalid option -- 'x'"},
      {{"menu"}, Action::usage_error, Encoding::automatic, "prostate-consult: extra operand 'menu'"},
      {{"-"}, Action::usage_error, Encoding::automatic, "prostate-consult: extra operand '-'"},
      {{"--", "--help"}, Action::usage_error, Encoding::automatic, "prostate-consult: extra operand '--help'"},
      {{"a", "b", "--encoding=sjis"}, Action::usage_error, Encoding::automatic,
       "prostate-consult: extra operand 'a'"},
      // --results is an action like --help and --version: the first wins.
      {{"--results"}, Action::results, Encoding::automatic, ""},
      {{"--r"}, Action::results, Encoding::automatic, ""},
      {{"--keep-result", "--results"}, Action::results, Encoding::automatic, ""},
      {{"--results", "--help"}, Action::results, Encoding::automatic, ""},
      {{"--version", "--results"}, Action::version, Encoding::automatic, ""},
      {{"--results", "extra"}, Action::results, Encoding::automatic, ""},
      {{"--results=all"}, Action::usage_error, Encoding::automatic,
       "prostate-consult: option '--results' doesn't allow an argument"},
      {{"--keep-result=yes"}, Action::usage_error, Encoding::automatic,
       "prostate-consult: option '--keep-result' doesn't allow an argument"},
      {{"--keep-results"}, Action::usage_error, Encoding::automatic,
       "prostate-consult: unrecognized option '--keep-results'"},
      {{"--keep-result", "menu"}, Action::usage_error, Encoding::automatic, "prostate-consult: extra operand 'menu'"},
      // --import-results is one more action, with its file.
      {{"--import-results", "f"}, Action::import_results, Encoding::automatic, ""},
      {{"--results", "--import-results", "f"}, Action::results, Encoding::automatic, ""},
      {{"--import-results=f", "--help"}, Action::import_results, Encoding::automatic, ""},
      {{"--keep-result", "--import-results", "f"}, Action::import_results, Encoding::automatic, ""},
      {{"--import-results"}, Action::usage_error, Encoding::automatic,
       "prostate-consult: option '--import-results' requires an argument"},
      {{"--import-results="}, Action::usage_error, Encoding::automatic,
       "prostate-consult: option '--import-results' requires a file, or - for standard input"},
      {{"--imp"}, Action::usage_error, Encoding::automatic,
       "prostate-consult: option '--import-results' requires an argument"},
      {{"extra", "--import-results", "f"}, Action::import_results, Encoding::automatic, ""},
      // Shown on a terminal, so no control byte goes through as it is.
      {{"\x1b[2J"}, Action::usage_error, Encoding::automatic, "prostate-consult: extra operand '\\x1b[2J'"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (std::string_view a : c.args) shown += std::string(a) + " ";
    const CommandLine line = parse_command_line(c.args, nullptr);
    EXPECT_EQ(line.action, c.action) << shown;
    EXPECT_EQ(line.error, c.error) << shown;
    if (c.action == Action::run) {
      EXPECT_EQ(line.settings.encoding, c.encoding) << shown;
    }
  }
}

// The controls a terminal would act on are shown as the escapes of their
// bytes; any other text, UTF-8 or not, is shown as it is.
TEST(CommandLineTest, AnArgumentIsEchoedWithItsControlsEscapedAndItsTextAsItIs) {
  struct Case {
    std::string_view arg, shown;
  } cases[] = {
      {"\x1b[2J", "\\x1b[2J"},
      {"a\tb\x7f", "a\\x09b\\x7f"},
      // C1 controls as UTF-8 (U+0080 to U+009F), which a UTF-8 terminal obeys:
      // CSI, OSC, and the first and last of them.
      {"\xc2\x9b" "2J", "\\xc2\\x9b2J"},
      {"\xc2\x9d" "0;x\xc2\x9c", "\\xc2\\x9d0;x\\xc2\\x9c"},
      {"\xc2\x80\xc2\x9f", "\\xc2\\x80\\xc2\\x9f"},
      // As bare bytes, which an 8-bit terminal obeys.
      {"\x9b" "2J\x85", "\\x9b2J\\x85"},
      {"\x80\x9f" "x", "\\x80\\x9fx"},  // the first and the last of them
      {"\xe3\x9b", "\xe3\\x9b"},  // no UTF-8 character: E3 wants three bytes
      {"\xe0\x9b\xbf", "\xe0\\x9b\xbf"},  // an overlong form is no character either
      // A control in place of the third or fourth byte ends the form there.
      {"\xe3\x81\x1b[2J", "\xe3\\x81\\x1b[2J"},
      {"\xf0\x9f\x98\x1b[2J", "\xf0\\x9f\\x98\\x1b[2J"},
      // UTF-8 text, though its bytes after the first lie in 0x80 to 0x9F.
      {"\xc2\xa0\xc3\x9f", "\xc2\xa0\xc3\x9f"},  // U+00A0 and U+00DF, next to the C1 range
      {"あ前立腺", "あ前立腺"},
      {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
      // Bytes that are no UTF-8 and no control go through as they came.
      {"\xa0\xff", "\xa0\xff"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(parse_command_line({c.arg}, nullptr).error, "prostate-consult: extra operand '" + std::string(c.shown) + "'")
        << c.shown;
}

TEST(CommandLineTest, KeepResultOnlyWhenAskedForInFullOrShortened) {
  EXPECT_FALSE(parse_command_line({}, nullptr).settings.keep_result);
  for (std::string_view arg : {"--keep-result", "--keep", "--k"}) {
    const CommandLine line = parse_command_line({arg, "--encoding=sjis"}, nullptr);
    EXPECT_EQ(line.action, Action::run) << arg;
    EXPECT_TRUE(line.settings.keep_result) << arg;
    EXPECT_EQ(line.settings.encoding, Encoding::sjis) << arg;
  }
}

TEST(CommandLineTest, ImportResultsTakesItsFileInEitherFormOrAbbreviated) {
  struct Case {
    std::vector<std::string_view> args;
    std::string file;
  } cases[] = {
      {{"--import-results", "results.csv"}, "results.csv"},
      {{"--import-results=results.csv"}, "results.csv"},
      {{"--i", "-"}, "-"},
      {{"--import-results", "--help"}, "--help"},  // as getopt_long takes it
      {{"--import=a=b"}, "a=b"},
  };
  for (const Case& c : cases) {
    const CommandLine line = parse_command_line(c.args, nullptr);
    EXPECT_EQ(line.action, Action::import_results) << c.file;
    EXPECT_EQ(line.import_from, c.file);
  }
}

TEST(CommandLineTest, NoColorCountsOnlyWhenSetAndNotEmpty) {
  EXPECT_FALSE(parse_command_line({}, nullptr).settings.no_color);
  EXPECT_FALSE(parse_command_line({}, "").settings.no_color);
  EXPECT_TRUE(parse_command_line({}, "1").settings.no_color);
  EXPECT_TRUE(parse_command_line({}, "0").settings.no_color);
}

TEST(CommandLineTest, UsageErrorIsItsLineThenThePointerToHelp) {
  EXPECT_EQ(usage_error_text(parse_command_line({"--bogus"}, nullptr)),
            "prostate-consult: unrecognized option '--bogus'\nTry 'prostate-consult --help'.\n");
}

}  // namespace
}  // namespace posix
