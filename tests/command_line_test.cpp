// The program's options as a user types them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "support/program.hpp"
#include "support/sjis.hpp"

#ifndef PC_VERSION
#error "PC_VERSION must give the version the build was made with"
#endif

namespace {

using testing_support::PtyProgram;
using testing_support::run_piped;
using testing_support::sjis;

// Ends the expected standard error of each usage error in the table. The terminal test spells the
// same line out, because a terminal turns its "\n" into "\r\n".
const std::string kTry = "Try 'prostate-consult --help'.\n";

// Each case runs the program with empty input, so a run that does start the dialogue ends by
// itself at the first prompt. Its exit status, standard error and standard output are then checked
// separately.
TEST(CommandLineProgramTest, EachCommandLineGivesItsStatusAndOutput) {
  const std::string dialogue = run_piped("").out;
  // The dialogue cases are compared byte for byte with this run without options, so it must first
  // be shown to have reached the main menu's prompt. Two empty outputs would otherwise count as
  // equal.
  ASSERT_TRUE(dialogue.ends_with(sjis("検索Ｎｏ．を入力して下さい。 ")));
  enum class Out { help, version, dialogue, utf8_dialogue, nothing };
  // The err text is compared whole: "" means that nothing at all may reach standard error.
  struct Case {
    std::vector<std::string> args;
    int status;
    Out out;
    std::string err;
  } cases[] = {
      {{"--help"}, 0, Out::help, ""},
      {{"-h"}, 0, Out::help, ""},
      {{"--version"}, 0, Out::version, ""},
      {{"-V"}, 0, Out::version, ""},
      {{"--encoding=sjis"}, 0, Out::dialogue, ""},
      {{"--encoding=utf-8"}, 0, Out::utf8_dialogue, ""},
      {{"--encoding=UTF-8"}, 0, Out::utf8_dialogue, ""},
      {{"--encoding=utf8"}, 0, Out::utf8_dialogue, ""},
      {{"--encoding=Shift_JIS"}, 0, Out::dialogue, ""},
      {{"--encoding=cp932"}, 0, Out::dialogue, ""},
      {{"--encoding=auto"}, 0, Out::dialogue, ""},
      {{"--encoding=latin1"}, 2, Out::nothing,
       "prostate-consult: invalid encoding 'latin1' (choose auto, utf-8, utf8, sjis, shift_jis, shift-jis or cp932)\n" + kTry},
      {{"--bogus"}, 2, Out::nothing, "prostate-consult: unrecognized option '--bogus'\n" + kTry},
      {{"menu"}, 2, Out::nothing, "prostate-consult: extra operand 'menu'\n" + kTry},
      {{"--=x"}, 2, Out::nothing, "prostate-consult: unrecognized option '--=x'\n" + kTry},
      // What a terminal would act on is shown escaped: ESC, other controls, DEL,
      // and CSI both as UTF-8 and as a bare byte; Japanese text stays readable.
      {{"a\x1b[2J\b\x7f"}, 2, Out::nothing, "prostate-consult: extra operand 'a\\x1b[2J\\x08\\x7f'\n" + kTry},
      {{"前\xc2\x9b" "2J\x9b" "2J"}, 2, Out::nothing,
       "prostate-consult: extra operand '前\\xc2\\x9b2J\\x9b2J'\n" + kTry},
  };
  for (const Case& c : cases) {
    // The locale is fixed so that --encoding=auto has a known one to go by; under LANG=C it must
    // choose the same bytes as --encoding=sjis.
    const auto run = run_piped("", {"LANG=C"}, c.args);
    // Names the case in failure messages, which is why every row needs at least one argument.
    const std::string& arg = c.args[0];
    EXPECT_TRUE(run.ending.exited) << arg;
    EXPECT_EQ(run.ending.status, c.status) << arg;
    EXPECT_EQ(run.err, c.err) << arg;
    switch (c.out) {
      case Out::help:
        EXPECT_TRUE(run.out.starts_with("Usage: prostate-consult [OPTION]...\n")) << run.out;
        for (const char* part : {"--help", "--version", "--encoding=WHICH", "any case", "auto", "utf-8", "utf8",
                                 "sjis", "shift_jis", "shift-jis", "cp932", "no medical diagnosis",
                                 "Ctrl-C (or Ctrl-\\) ends the program at any moment", "NO_COLOR",
                                 "80 columns by 25 rows (24 rows at the least)", "once installed: man prostate-consult",
                                 "--keep-result", "--results", "--import-results=FILE",
                                 "$XDG_STATE_HOME/prostate-consult/results.csv",
                                 "~/.local/state/prostate-consult/results.csv", "delete that file"})
          EXPECT_NE(run.out.find(part), std::string::npos) << part;
        EXPECT_EQ(run.out.find('\x1b'), std::string::npos);
        {
          // The page it names in a built source tree is where a build puts it.
          const std::string tree = "man ./build/app/";
          const std::size_t at = run.out.find(tree);
          // Must stop here when the text is absent: adding the length to npos would wrap round and
          // give a false start for the page's name.
          ASSERT_NE(at, std::string::npos) << run.out;
          const std::size_t from = at + tree.size();
          // The name runs to the end of its line. Without a newline the count is still huge, and
          // substr cuts it at the end of the output.
          const std::string page = run.out.substr(from, run.out.find('\n', from) - from);
          const std::string program = testing_support::BashSession::program();
          // The page is looked for beside the program that was run, wherever the build directory
          // is: /b/app/prog and a page x.1 give /b/app/x.1. A program path without a slash gives
          // the bare page name, since npos + 1 is 0.
          const std::string built = program.substr(0, program.rfind('/') + 1) + page;
          EXPECT_EQ(access(built.c_str(), R_OK), 0) << built;
        }
        break;
      case Out::version: EXPECT_EQ(run.out, std::string("prostate-consult ") + PC_VERSION + "\n"); break;
      case Out::dialogue: EXPECT_EQ(run.out, dialogue) << arg; break;
      case Out::utf8_dialogue:
        // The literal is UTF-8 and does not pass through sjis(), so finding it shows that the
        // output was converted.
        EXPECT_NE(run.out.find("前立腺肥大・癌の入・退院ステージの診断法"), std::string::npos);
        break;
      case Out::nothing: EXPECT_EQ(run.out, "") << arg; break;
    }
  }
}

// /dev/full opens normally but fails every write with ENOSPC, so the error can only come from
// writing the text, not from reading the option.
TEST(CommandLineProgramTest, HelpAndVersionIntoAFullDeviceSayWhyAndEndWithStatusOne) {
  for (const char* option : {"--help", "--version"}) {
    SCOPED_TRACE(option);
    const int full = open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    const int in = testing_support::memory_file(""), err = testing_support::memory_file("");
    const pid_t pid = testing_support::start_program({in, full, err}, {"LANG=C"}, {option});
    // The program has its own copy of this descriptor, so the test's copy can go at once. The one
    // for standard error stays open, to be read after the program has ended and its message is
    // complete.
    close(full);
    const auto end = testing_support::wait_program(pid);
    const std::string said = testing_support::contents_of(err);
    close(in);
    close(err);
    EXPECT_EQ(testing_support::describe(end), "exit status 1");
    // LANG=C keeps the program's wording of the error the same as the one strerror gives here.
    EXPECT_EQ(said, std::string("prostate-consult: write error: ") + std::strerror(ENOSPC) + "\n");
  }
}

TEST(CommandLineTerminalTest, AUsageErrorLeavesTheTerminalAsItWas) {
  PtyProgram p({"LANG=C", "TERM=xterm"}, true, {"--bogus"});
  const auto end = p.wait_exit();
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.status, 2);
  // Only the two lines of the message reach the terminal: no clear, no mode.
  EXPECT_EQ(p.output(), "prostate-consult: unrecognized option '--bogus'\r\nTry 'prostate-consult --help'.\r\n");
  // The settings are read after the exit, so a change that was made and not undone would show here
  // even though it left no bytes in the output.
  EXPECT_TRUE(testing_support::same_settings(p.settings(), p.settings_before()));
}

}  // namespace
