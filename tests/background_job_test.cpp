// Ctrl-Z, bg and fg as a user types them into bash: in the background the
// program is stopped by the terminal rather than draw or touch its settings,
// and after fg it takes single-key mode back, draws its screen again and goes
// on where it was, without losing a key.
#include <gtest/gtest.h>

#include <string>

#include "support/count.hpp"
#include "support/program.hpp"
#include "support/sjis.hpp"
#include "support/vterm_screen.hpp"

namespace {

using testing_support::BashSession;
using testing_support::Colours;
using testing_support::first_difference;
using testing_support::sjis;
using testing_support::utf8_of;
using testing_support::VtermScreen;

std::string shown(std::string_view utf8) { return utf8_of(sjis(utf8)); }

// What the terminal shows of the whole session.
std::string screen_of(const BashSession& bash) {
  VtermScreen s;
  s.feed(bash.output());
  return s.dump();
}

// After a pause, the shell must list the job as stopped, and nothing but the
// shell's own plain lines may have reached the terminal since the given
// point of its output.
void stays_stopped_unseen(BashSession& bash, std::size_t since_point) {
  EXPECT_TRUE(bash.command("sleep 0.5"));
  EXPECT_TRUE(bash.command("jobs"));
  const std::string since = bash.output().substr(since_point);
  const std::string listed = since.substr(since.rfind("jobs\r\n"));
  EXPECT_NE(listed.find("Stopped"), std::string::npos) << "the shell does not list the job as stopped:\n" << since;
  for (const char c : since) {
    const auto b = static_cast<unsigned char>(c);
    if (b == 0x1b || b >= 0x80) {
      ADD_FAILURE() << "the program drew in the background:\n" << since;
      break;
    }
  }
}

// Ctrl-Z, then bg and a pause: the shell must then list the job as stopped,
// and nothing but the shell's own plain lines may have reached the terminal
// since bg. Returns false (with a failure recorded) otherwise.
bool stopped_in_the_background(BashSession& bash) {
  bash.type("\x1a");
  if (!bash.shown("Stopped", 1)) {
    ADD_FAILURE() << "Ctrl-Z did not stop the program:\n" << screen_of(bash);
    return false;
  }
  bash.wait_quiet();
  const std::size_t before_bg = bash.output().size();
  EXPECT_TRUE(bash.command("bg"));
  stays_stopped_unseen(bash, before_bg);
  return true;
}

TEST(BackgroundJobTest, AtTheMainMenuCtrlZBgAndFgGiveTheMenuBackAndTheNextKeyIsAnswered) {
  BashSession bash;
  bash.type(BashSession::program() + "\r");
  ASSERT_TRUE(bash.shown(shown("検索Ｎｏ．を入力して下さい。"), 1)) << screen_of(bash);
  if (!stopped_in_the_background(bash)) return;
  // A key typed right behind fg, before the program has the terminal again.
  const std::size_t resumed = bash.output().size();
  bash.type("fg\r3");
  EXPECT_TRUE(bash.wait_single_key_mode()) << "after fg the terminal is not in single-key mode";
  ASSERT_TRUE(bash.shown(shown("ＭＥＮＵ戻りは z を入力"), 1)) << "the key typed with fg got no answer:\n" << screen_of(bash);
  bash.wait_quiet();
  // The repaint first, then the knowledge screen the key asked for, on a
  // screen that shows nothing else.
  const std::string after = bash.output().substr(resumed);
  const std::size_t repaint = after.find("\x1b[?7h\x1b[2J");
  EXPECT_LT(repaint, after.find(shown("ＭＥＮＵ戻りは z を入力"))) << "no repaint after fg";
  VtermScreen s, expected;
  s.feed(bash.output());
  testing_support::show_run(expected, "3", Colours::own);
  EXPECT_EQ(first_difference(s, expected), "") << s.dump();
  bash.type("\x03");
  EXPECT_TRUE(bash.shown("$ ", bash.times_shown("$ ") + 1)) << "Ctrl-C did not end the program";
  EXPECT_TRUE(bash.exit());
}

TEST(BackgroundJobTest, WhileThePrefaceIsTypedCtrlZBgAndFgLetTheTypingGoOnOverTheSameScreen) {
  BashSession bash;
  bash.type(BashSession::program() + "\r");
  ASSERT_TRUE(bash.shown(shown("検索Ｎｏ．を入力して下さい。"), 1)) << screen_of(bash);
  bash.type("1");
  ASSERT_TRUE(bash.shown(shown("科の先生"), 1)) << screen_of(bash);  // early in the preface
  if (!stopped_in_the_background(bash)) return;
  const std::size_t resumed = bash.output().size();
  bash.type("fg\r");
  EXPECT_TRUE(bash.wait_single_key_mode()) << "after fg the terminal is not in single-key mode";
  const std::string return_line = shown("ﾘﾀｰﾝ･ｷｰ･ｲﾝ menu 戻り");
  ASSERT_TRUE(bash.shown(return_line, 1)) << "after fg the preface was never finished:\n" << screen_of(bash);
  // Drawn again once, and typed on from where it was rather than anew; the
  // finished preface is the one of a run without a stop, shell lines gone.
  const std::string after = bash.output().substr(resumed);
  EXPECT_EQ(testing_support::count(after, "\x1b[2J"), 1u) << "not one repaint, then the rest of the preface";
  VtermScreen s, expected;
  s.feed(bash.output());
  testing_support::show_run(expected, "1", Colours::own);
  EXPECT_EQ(first_difference(s, expected), "") << s.dump();
  // Return after the preface still gives the main menu.
  const std::size_t menus = bash.times_shown(shown("検索Ｎｏ．を入力して下さい。"));
  bash.type("\r");
  EXPECT_TRUE(bash.shown(shown("検索Ｎｏ．を入力して下さい。"), menus + 1));
  bash.type("\x03");
  EXPECT_TRUE(bash.shown("$ ", bash.times_shown("$ ") + 1)) << "Ctrl-C did not end the program";
  EXPECT_TRUE(bash.exit());
}

// Ctrl-Z, fg, and Ctrl-Z again: each stop hands the shell a clean last row,
// so its lines come below the drawing, and each fg takes single-key mode back.
TEST(BackgroundJobTest, StoppedTwiceTheShellsLinesComeBelowTheDrawingEachTime) {
  BashSession bash;
  bash.type(BashSession::program() + "\r");
  ASSERT_TRUE(bash.shown(shown("検索Ｎｏ．を入力して下さい。"), 1)) << screen_of(bash);
  for (int stop = 1; stop <= 2; ++stop) {
    SCOPED_TRACE("stop " + std::to_string(stop));
    const std::size_t prompts = bash.times_shown("$ ");
    bash.type("\x1a");
    ASSERT_TRUE(bash.shown("Stopped", stop)) << "Ctrl-Z did not stop the program:\n" << screen_of(bash);
    ASSERT_TRUE(bash.shown("$ ", prompts + 1)) << screen_of(bash);
    bash.wait_quiet();
    VtermScreen s;
    s.feed(bash.output());
    // The drawing scrolled up whole by the shell's lines, which start below
    // its frame in the plain pen; the prompt is on the last row.
    int frame = 0, job = 0;
    for (int r = 1; r <= 25; ++r) {
      if (s.row_text(r).starts_with("＊－")) frame = r;
      if (s.row_text(r).starts_with("[1]+  Stopped")) job = r;
    }
    EXPECT_GT(frame, 0) << s.dump();
    EXPECT_GT(job, frame) << "the shell's line is not below the drawing:\n" << s.dump();
    EXPECT_EQ(s.cursor(), (testing_support::Cell{25, 3})) << s.dump();
    if (job > 0) {
      EXPECT_TRUE(testing_support::looks(s, job, 1, 80, {.fg = -1, .bg = -1, .underline = false}));
    }
    bash.type("fg\r");
    EXPECT_TRUE(bash.wait_single_key_mode()) << "after fg the terminal is not in single-key mode";
    ASSERT_TRUE(bash.shown(shown("検索Ｎｏ．を入力して下さい。"), stop + 1)) << "no repaint after fg:\n"
                                                                       << screen_of(bash);
    bash.wait_quiet();
  }
  // Still answering keys.
  bash.type("3");
  EXPECT_TRUE(bash.shown(shown("ＭＥＮＵ戻りは z を入力"), 1)) << screen_of(bash);
  bash.type("\x03");
  EXPECT_TRUE(bash.shown("$ ", bash.times_shown("$ ") + 1)) << "Ctrl-C did not end the program";
  EXPECT_TRUE(bash.exit());
}

// Started with SIGTTOU and SIGTTIN ignored, as some shells and nohup leave
// them, and in the background: the terminal must still be able to stop the
// program before it takes single-key mode or reads a key, and fg then runs it
// as usual.
TEST(BackgroundJobTest, StartedInTheBackgroundWithTheTerminalsStopsIgnoredItWaitsForFg) {
  BashSession bash;
  ASSERT_TRUE(bash.command("trap '' TTOU TTIN"));  // ignored in every command it starts
  const std::size_t started = bash.output().size();
  ASSERT_TRUE(bash.command(BashSession::program() + " &"));
  stays_stopped_unseen(bash, started);
  bash.type("fg\r");
  EXPECT_TRUE(bash.wait_single_key_mode()) << "after fg the terminal is not in single-key mode";
  ASSERT_TRUE(bash.shown(shown("検索Ｎｏ．を入力して下さい。"), 1)) << "no main menu after fg:\n" << screen_of(bash);
  bash.type("3");
  EXPECT_TRUE(bash.shown(shown("ＭＥＮＵ戻りは z を入力"), 1)) << screen_of(bash);
  bash.type("\x03");
  EXPECT_TRUE(bash.shown("$ ", bash.times_shown("$ ") + 1)) << "Ctrl-C did not end the program";
  EXPECT_TRUE(bash.exit());
}

// The program at its main menu, under a bash that reports a job's end at
// once (set -b) rather than at its next prompt.
bool started_at_the_main_menu(BashSession& bash) {
  if (!bash.command("set -b")) return false;
  bash.type(BashSession::program() + "\r");
  return bash.shown(shown("検索Ｎｏ．を入力して下さい。"), 1);
}

// Stopped by the terminal in the background (at bg it takes single-key mode
// again, from there), the job must still hear kill %1: it ends by SIGTERM.
TEST(BackgroundJobTest, KillAfterCtrlZAndBgEndsTheJob) {
  BashSession bash;
  ASSERT_TRUE(started_at_the_main_menu(bash)) << screen_of(bash);
  if (!stopped_in_the_background(bash)) return;
  EXPECT_TRUE(bash.command("kill %1"));
  EXPECT_TRUE(bash.shown("Terminated", 1)) << "kill %1 did not end the job:\n" << screen_of(bash);
  EXPECT_TRUE(bash.exit()) << "a job is left:\n" << screen_of(bash);
}

// What the shell set while the job was stopped is the shell's: a kill then
// must not put back the settings the program found at its start.
TEST(BackgroundJobTest, KillWhileStoppedLeavesTheSettingsTheShellMadeMeanwhile) {
  BashSession bash;
  ASSERT_TRUE(started_at_the_main_menu(bash)) << screen_of(bash);
  const std::size_t prompts = bash.times_shown("$ ");
  bash.type("\x1a");
  ASSERT_TRUE(bash.shown("Stopped", 1) && bash.shown("$ ", prompts + 1))
      << "Ctrl-Z did not stop the program:\n" << screen_of(bash);
  ASSERT_TRUE(bash.command("stty ixany"));
  ASSERT_TRUE(bash.settings().c_iflag & IXANY);
  EXPECT_TRUE(bash.command("kill %1"));
  EXPECT_TRUE(bash.shown("Terminated", 1)) << "kill %1 did not end the job:\n" << screen_of(bash);
  EXPECT_TRUE(bash.settings().c_iflag & IXANY) << "the kill put back the settings of the program's start";
  EXPECT_TRUE(bash.exit());
}

// A window change sent while the job waits in the background for the
// terminal interrupts its taking of single-key mode: after fg it must be
// taken all the same, and keys answered one by one.
TEST(BackgroundJobTest, AWindowChangeWhileStoppedInTheBackgroundStillGivesSingleKeyModeAfterFg) {
  BashSession bash;
  ASSERT_TRUE(started_at_the_main_menu(bash)) << screen_of(bash);
  if (!stopped_in_the_background(bash)) return;
  EXPECT_TRUE(bash.command("kill -WINCH %1"));
  // Once the screen is given back the terminal must be in single-key mode
  // (before, bash's own line editing may have it so).
  bash.type("fg\r");
  ASSERT_TRUE(bash.shown(shown("検索Ｎｏ．を入力して下さい。"), 2)) << "no repaint after fg:\n" << screen_of(bash);
  EXPECT_TRUE(bash.wait_single_key_mode()) << "after fg the terminal is not in single-key mode";
  bash.type("3");
  EXPECT_TRUE(bash.shown(shown("ＭＥＮＵ戻りは z を入力"), 1)) << "a key after fg got no answer:\n" << screen_of(bash);
  bash.type("\x03");
  EXPECT_TRUE(bash.shown("$ ", bash.times_shown("$ ") + 1)) << "Ctrl-C did not end the program";
  EXPECT_TRUE(bash.exit());
}

}  // namespace
