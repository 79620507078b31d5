// The program as a good citizen of the terminal it draws on, seen on an
// emulated screen: every ending leaves the shell a clean line in the plain
// pen, a resume and a window change give the screen back whole, and a window
// too small for the screens gets a notice until it is large enough.
#include <gtest/gtest.h>

#include <thread>
#include <signal.h>

#include <functional>
#include <string>
#include <vector>

#include "support/colours.hpp"
#include "support/program.hpp"
#include "support/shim.hpp"
#include "support/sjis.hpp"
#include "support/vterm_screen.hpp"

namespace {

using testing_support::Cell;
using testing_support::Colours;
using testing_support::first_difference;
using testing_support::JobShell;
using testing_support::PtyProgram;
using testing_support::sjis;
using testing_support::utf8_of;
using testing_support::VtermScreen;
namespace colours = testing_support::colours;

const std::vector<std::string> kUtf8 = {"LANG=C.UTF-8", "TERM=xterm"};

// A text of the program as it reaches a UTF-8 terminal.
std::string shown(std::string_view utf8) { return utf8_of(sjis(utf8)); }

const std::string& menu_prompt() {
  static const std::string p = shown("検索Ｎｏ．を入力して下さい。");
  return p;
}

// A repaint begins with the program's pen and the line-wrap mode.
const std::string kRepaintStart = std::string(testing_support::colours::kOwnPen) + "\x1b[?7";

// The repaint is the one place the program ends a drawing by showing the
// cursor outside the main menu.
std::size_t end_of_repaint(const std::string& out, std::size_t from) {
  const std::size_t at = out.find("\x1b[?25h", from);
  return at == std::string::npos ? std::string::npos : at + 6;
}

struct EndingCase {
  const char* name;
  std::function<void(PtyProgram&)> act;  // once the main menu waits for a key
  // Where a text of the drawing is expected on a 25-row window (one row
  // higher on 24 rows, where the ending scrolls).
  std::string still_shown;
  int row;
};

TEST(DisplayTest, EveryEndingLeavesACleanLineBelowTheDrawingInThePlainPen) {
  const EndingCase endings[] = {
      {"Ctrl-C", [](PtyProgram& p) { p.send("\x03"); }, menu_prompt(), 20},
      {"Ctrl-\\", [](PtyProgram& p) { p.send("\x1c"); }, menu_prompt(), 20},
      {"farewell", [](PtyProgram& p) { p.send("4"); }, "(^_^)", 13},
      {"giving up",
       [](PtyProgram& p) {
         p.send("2a0");
         ASSERT_TRUE(p.wait_for(shown("次の質問．ﾘﾀｰﾝ･ｷｰ入力"), std::chrono::seconds(30)));
         p.send("x");
       },
       shown("次の質問．ﾘﾀｰﾝ･ｷｰ入力"), -1},
      {"SIGTERM", [](PtyProgram& p) { p.signal(SIGTERM); }, menu_prompt(), 20},
      {"SIGHUP", [](PtyProgram& p) { p.signal(SIGHUP); }, menu_prompt(), 20},
  };
  for (const int rows : {25, 24}) {
    for (const EndingCase& e : endings) {
      SCOPED_TRACE(std::string(e.name) + " on " + std::to_string(rows) + " rows");
      PtyProgram p(kUtf8, true, {}, rows);
      ASSERT_TRUE(p.wait_for(menu_prompt()));
      e.act(p);
      p.wait_exit();
      VtermScreen s(rows, 80);
      s.feed(p.output());
      EXPECT_EQ(s.cursor(), (Cell{rows, 1})) << s.dump();
      EXPECT_TRUE(s.cursor_visible());
      EXPECT_TRUE(testing_support::blank(s, rows, 1, 80));
      int found = -1;
      for (int r = 1; r <= rows; ++r)
        if (s.row_text(r).find(e.still_shown) != std::string::npos) found = r;
      if (e.row > 0) {
        EXPECT_EQ(found, rows == 24 ? e.row - 1 : e.row) << s.dump();
      } else {
        EXPECT_GT(found, 0) << s.dump();
      }
      // The shell's row, and what the shell writes there, are in the
      // terminal's own colours and the plain pen.
      const testing_support::Look plain{
          .fg = colours::kDefault, .bg = colours::kDefault, .underline = false, .blink = false};
      EXPECT_TRUE(testing_support::looks(s, rows, 1, 80, plain));
      s.feed("$");
      EXPECT_TRUE(testing_support::looks(s, rows, 1, 1, plain));
    }
  }
}

// Started under setsid, on a terminal that is not its controlling one, it has
// no foreground to ask about and owes that terminal the same tidy farewell.
TEST(DisplayTest, OnATerminalThatIsNotItsControllingOneTheFarewellIsAsTidy) {
  PtyProgram p(kUtf8, false);
  ASSERT_TRUE(p.wait_for(menu_prompt()));
  p.send("4");
  EXPECT_EQ(testing_support::describe(p.wait_exit()), "exit status 0");
  VtermScreen s;
  s.feed(p.output());
  EXPECT_EQ(s.cursor(), (Cell{25, 1})) << s.dump();
  EXPECT_TRUE(s.cursor_visible());
  EXPECT_TRUE(testing_support::blank(s, 25, 1, 80));
  EXPECT_NE(s.row_text(13).find("(^_^)"), std::string::npos) << s.dump();
  s.feed("$");
  EXPECT_TRUE(testing_support::looks(s, 25, 1, 1, {.fg = colours::kDefault, .bg = colours::kDefault}));
}

const char kShellText[] = "\r\n[1]+  Stopped                 prostate-consult\r\n$ ls\r\nREADME.md  src  tests\r\n$ fg\r\n";

// How the screen after out's first a bytes differs from the one after its
// first b bytes, with both screens when they do.
std::string screen_diff(const std::string& out, std::size_t a, std::size_t b) {
  VtermScreen x, y;
  x.feed(std::string_view(out).substr(0, a));
  y.feed(std::string_view(out).substr(0, b));
  return first_difference(x, y) + (first_difference(x, y).empty() ? "" : "\nbefore the stop:\n" + x.dump() +
                                                                          "after the resume:\n" + y.dump());
}

// Where the job's stop began: the tidy ending it writes just before stopping.
std::size_t start_of_stop(const std::string& out, std::size_t stopped_mark) {
  return out.rfind("\x1b[0m\x1b[?25h\x1b[25;1H", stopped_mark);
}

// Records a wait that came to nothing, with the screen as it stood.
bool waited(JobShell& sh, bool ok, const std::string& what) {
  if (ok) return true;
  VtermScreen s;
  s.feed(sh.output());
  return sh.expect(false, what + "; the screen:\n" + s.dump());
}

// Ctrl-Z (unless already typed), then the shell's own lines on the screen:
// returns where the output stood once the job had stopped.
std::size_t stop_and_print(JobShell& sh, bool type_ctrl_z = true) {
  if (!(type_ctrl_z ? sh.ctrl_z_stops() : sh.stops())) return std::string::npos;
  sh.wait_quiet();
  const std::size_t stopped = sh.output().size();
  sh.print(kShellText);
  sh.wait_quiet();
  return stopped;
}

// The stop lands while the program waits between two typed pairs, or while
// one of its writes is held up (the terminal's output stopped with Ctrl-S):
// either way the resume repaints before the typing goes on.
TEST(DisplayTest, StoppedWhileThePrefaceIsTypedAndResumedItTypesOnOverTheSameScreen) {
  for (const bool held_write : {false, true}) {
    SCOPED_TRACE(held_write ? "stopped in a held-up write" : "stopped between typed pairs");
    const std::string failures = testing_support::run_as_job(
        [held_write](JobShell& sh) {
          const std::string return_line = shown("ﾘﾀｰﾝ･ｷｰ･ｲﾝ menu 戻り ");
          if (!waited(sh, sh.shown(menu_prompt(), 1), "the main menu never came")) return;
          sh.type("1");
          if (!waited(sh, sh.shown(shown("科の先生"), 1), "the preface was never typed")) return;  // early in it
          if (held_write) {
            sh.type("\x13");  // Ctrl-S: the next pair's write waits in the terminal
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            sh.type_suspend();
            sh.type("\x11");  // Ctrl-Q: the write and the stop go through
          }
          const std::size_t stopped = stop_and_print(sh, !held_write);
          if (stopped == std::string::npos) return;
          sh.fg();
          const std::size_t resumed = sh.output().size();
          if (!waited(sh, sh.shown(return_line, 1), "after fg the preface was never finished")) return;
          const std::size_t menus = sh.times_shown(menu_prompt());
          sh.type("\r");
          if (!waited(sh, sh.shown(menu_prompt(), menus + 1), "Return after the preface gave no main menu")) return;
          sh.ctrl_c_ends(std::chrono::seconds(10));

          const std::string& out = sh.output();
          const std::size_t stop = start_of_stop(out, stopped);
          if (!sh.expect(stop != std::string::npos, "no tidy ending before the stop")) return;
          if (!sh.expect(out.find(return_line) > resumed, "the preface was no longer typed when stopped")) return;
          // A write held up by the stop finishes on the shell's lines before
          // the repaint, which then shows it in its place.
          const std::size_t repaint = out.find(kRepaintStart, resumed);
          const std::size_t repainted = end_of_repaint(out, repaint);
          if (!sh.expect(repaint != std::string::npos && repainted != std::string::npos &&
                             out.find(return_line, resumed) > repaint,
                         "no repaint after fg before the preface was finished"))
            return;
          const std::string diff =
              screen_diff(out.substr(0, stop) + out.substr(resumed, repaint - resumed) + out.substr(repaint),
                          stop + (repaint - resumed), stop + (repainted - resumed));
          sh.expect(diff.empty(), "the repaint is not the screen before the stop: " + diff);
          // The typing went on from where it was: the finished preface is the one
          // a run without a stop draws.
          VtermScreen done, expected;
          done.feed(std::string_view(out).substr(0, out.find(return_line) + return_line.size()));
          testing_support::show_run(expected, "1", Colours::own);
          const std::string typed = first_difference(done, expected);
          sh.expect(typed.empty(), "the finished preface is not the one of a run without a stop: " + typed + "\n" +
                                       done.dump());
        },
        kUtf8);
    EXPECT_EQ(failures, "");
  }
}

TEST(DisplayTest, StoppedAtAQuestionItRepaintsOnlyWhenBackInTheForeground) {
  const std::string failures = testing_support::run_as_job(
      [](JobShell& sh) {
        if (!waited(sh, sh.shown(menu_prompt(), 1), "the main menu never came")) return;
        sh.type("2a");
        if (!waited(sh, sh.shown(shown("｢いいえ｣の方は-> 0 を入力して下さい。"), 1), "question 1 never came")) return;
        const std::size_t stopped = stop_and_print(sh);
        if (stopped == std::string::npos) return;
        const std::size_t printed = sh.output().size();
        sh.bg();
        sh.wait_quiet();
        // Running on in the background it draws nothing.
        sh.expect(sh.output().size() == printed,
                  "in the background it wrote " + std::to_string(sh.output().size() - printed) + " bytes");
        sh.fg();
        const std::size_t resumed = sh.output().size();
        sh.type("0");
        if (!waited(sh, sh.shown(shown("次の質問．ﾘﾀｰﾝ･ｷｰ入力"), 1), "the answer after fg got no prompt")) return;
        sh.ctrl_c_ends(std::chrono::seconds(10));

        const std::string& out = sh.output();
        const std::size_t stop = start_of_stop(out, stopped);
        if (!sh.expect(stop != std::string::npos, "no tidy ending before the stop")) return;
        const std::size_t repainted = end_of_repaint(out, resumed);
        if (!sh.expect(repainted != std::string::npos, "no repaint after fg")) return;
        const std::string diff = screen_diff(out, stop, repainted);
        sh.expect(diff.empty(), "the repaint is not the screen before the stop: " + diff);
        // Answered as before: the echo at the answer's place, then the prompt.
        const std::string next = shown("次の質問");
        const std::string alone = testing_support::run_in_memory("2a0", Colours::own).utf8;
        VtermScreen after, expected;
        after.feed(std::string_view(out).substr(0, out.find(next, repainted)));
        expected.feed(std::string_view(alone).substr(0, alone.find(next)));
        const std::string answered = first_difference(after, expected);
        sh.expect(answered.empty(), "the answer after fg is not drawn as in a run without a stop: " + answered +
                                        "\n" + after.dump());
      },
      kUtf8);
  EXPECT_EQ(failures, "");
}

TEST(DisplayTest, TooSmallAWindowGetsTheNoticeAndKeysWaitForTheScreen) {
  const std::string notice_ja = shown("横８０桁，縦２４行の画面が必要です（２５行が最適）。");
  const std::string notice_en = "This program needs a window of 80 columns by 24 rows (25 is best).";
  PtyProgram p(kUtf8);
  ASSERT_TRUE(p.wait_for(menu_prompt()));
  const std::size_t menu = p.output().size();

  p.resize(20, 70);
  ASSERT_TRUE(p.wait_for(notice_en));
  VtermScreen small(20, 70);
  small.feed(p.output());
  EXPECT_EQ(small.text(1, 1, 52), notice_ja) << small.dump();
  EXPECT_EQ(small.text(2, 1, 66), notice_en) << small.dump();
  // In the plain pen of the program's own colours, whatever pen the main menu
  // left in force (underlined yellow).
  const testing_support::Look plain{.fg = colours::kWhite, .bg = colours::kBlack, .underline = false, .blink = false};
  for (int row = 1; row <= 20; ++row) EXPECT_TRUE(testing_support::looks(small, row, 1, 70, plain));

  // A key typed now waits for the screen.
  p.send("1");
  const std::string preface = shown("三年前");
  EXPECT_FALSE(p.wait_for(preface, std::chrono::milliseconds(400)));

  const std::size_t resized = p.output().size();
  p.resize(25, 80);
  ASSERT_TRUE(p.wait_for(preface));
  const std::size_t repainted = end_of_repaint(p.output(), resized);
  ASSERT_LT(repainted, p.output().find(preface));
  VtermScreen before, after;
  before.feed(std::string_view(p.output()).substr(0, menu));
  after.feed(std::string_view(p.output()).substr(0, repainted));
  EXPECT_EQ(first_difference(before, after), "") << after.dump();

  p.send("\x03");
  const auto end = p.wait_exit();
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.status, 0);
}

// The notice after a window change at a key is a wait inside the key's wait:
// Ctrl-Z must stop the job there too, and after fg the notice stays until the
// window is large enough.
TEST(DisplayTest, CtrlZDuringTheNoticeAfterAWindowChangeAtAKeyStopsTheJob) {
  const std::string failures = testing_support::run_as_job(
      [](JobShell& sh) {
        if (!waited(sh, sh.shown(menu_prompt(), 1), "the main menu never came")) return;
        sh.resize(20, 70);
        if (!waited(sh, sh.shown("80 columns by 24 rows", 1), "a window change got no notice")) return;
        if (!sh.ctrl_z_stops()) return;
        sh.fg();
        if (!waited(sh, sh.shown("80 columns by 24 rows", 2), "after fg no notice")) return;
        sh.resize(25, 80);
        if (!waited(sh, sh.shown(menu_prompt(), 2), "no main menu once the window was large enough")) return;
        sh.ctrl_c_ends();
      },
      kUtf8);
  EXPECT_EQ(failures, "");
}

// A window change sent to a job the shell has put in the background (as kill
// -WINCH %1 does) must not draw over the shell: the notice's wait keeps it
// for the job's return, and the repaint comes after fg.
TEST(DisplayTest, AWindowChangeSentToABackgroundJobDrawsNothingUntilFg) {
  const std::string failures = testing_support::run_as_job(
      [](JobShell& sh) {
        if (!waited(sh, sh.shown(menu_prompt(), 1), "the main menu never came")) return;
        sh.resize(20, 70);
        if (!waited(sh, sh.shown("80 columns by 24 rows", 1), "a window change got no notice")) return;
        sh.take_terminal();
        sh.resize(25, 80);  // the kernel tells the shell, in the foreground now
        sh.wait_quiet();
        const std::size_t shells = sh.output().size();
        sh.signal(SIGWINCH);
        sh.wait_quiet(std::chrono::milliseconds(500));
        if (!sh.expect(sh.output().size() == shells,
                       "in the background it wrote " + std::to_string(sh.output().size() - shells) +
                           " bytes on the shell's screen"))
          return;
        sh.fg();
        if (!waited(sh, sh.shown(menu_prompt(), 2), "no repaint after fg")) return;
        sh.ctrl_c_ends();
      },
      kUtf8);
  EXPECT_EQ(failures, "");
}

// A pseudo-terminal nobody has sized says 0 by 0: that is no window size, and
// the screens are drawn as on 80 by 25, the ending on row 25.
TEST(DisplayTest, OnAWindowThatWasNeverSizedTheMainMenuIsDrawn) {
  PtyProgram p(kUtf8, true, {}, 0, 0);
  EXPECT_TRUE(p.wait_for(menu_prompt())) << "no main menu on a window of 0 by 0:\n" << p.output();
  EXPECT_EQ(p.output().find("80 columns by 24 rows"), std::string::npos) << "the notice on a window of 0 by 0";
  p.send("\x03");
  EXPECT_EQ(testing_support::describe(p.wait_exit()), "exit status 0");
  EXPECT_TRUE(p.output().ends_with("\x1b[25;1H\x1b[K"));
}

// The window is changed while the notice is still being written, before the
// program waits for a change: that change must not be missed.
TEST(DisplayTest, StartedTooSmallItWaitsAndCtrlCStillEnds) {
  std::vector<std::string> env = testing_support::shim_env({"TERM=xterm", "PC_SHIM_SLOW_WRITE=300:80 columns by 24 rows"});
  env[0] = "LANG=C.UTF-8";  // in place of the shim's LANG=C
  PtyProgram p(env, true, {}, 20, 70);
  ASSERT_TRUE(p.wait_for("80 columns by 24 rows"));
  EXPECT_EQ(p.output().find(menu_prompt()), std::string::npos);
  p.resize(24, 80);
  ASSERT_TRUE(p.wait_for(menu_prompt()));
  const std::size_t shrunk = p.output().size();
  p.resize(23, 80);
  for (int i = 0; i < 100 && p.output().rfind("80 columns by 24 rows") < shrunk; ++i)
    p.wait_for("not shown", std::chrono::milliseconds(50));
  ASSERT_GT(p.output().rfind("80 columns by 24 rows"), shrunk);
  p.send("\x03");
  const auto end = p.wait_exit();
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.status, 0);
  // The ending's new line is for 24 rows alone: here the notice stays put.
  VtermScreen s(23, 80);
  s.feed(p.output());
  EXPECT_EQ(s.cursor(), (Cell{23, 1}));
  EXPECT_EQ(s.text(2, 1, 66), "This program needs a window of 80 columns by 24 rows (25 is best).") << s.dump();
}

// Whoever starts the program may leave signals blocked; the window changes
// and Ctrl-C must reach it all the same.
TEST(DisplayTest, ABlockedMaskInheritedFromTheParentStillLetsResizesAndCtrlCThrough) {
  PtyProgram p(kUtf8, true, {}, 25, 80, {.blocked = {SIGWINCH, SIGCONT, SIGINT, SIGTSTP}});
  ASSERT_TRUE(p.wait_for(menu_prompt()));
  p.resize(20, 70);
  EXPECT_TRUE(p.wait_for("80 columns by 24 rows", std::chrono::seconds(3))) << "a resize got no notice";
  const std::size_t small = p.output().size();
  p.resize(25, 80);
  EXPECT_TRUE(p.wait_for_count(menu_prompt(), 2, std::chrono::seconds(3)) && p.output().rfind(menu_prompt()) > small)
      << "no repaint once the window was large enough";
  p.send("\x03");
  const auto end = p.wait_exit(std::chrono::seconds(3));
  EXPECT_EQ(testing_support::describe(end), "exit status 0");
}

// The same mask, and a window change after the last wait: made while the
// farewell's face is written (a slow terminal holds that write), the change
// must still be heard, so that the ending goes to the new last row.
TEST(DisplayTest, ABlockedMaskInheritedStillLetsAChangeAfterTheLastWaitMoveTheEnding) {
  std::vector<std::string> env = testing_support::shim_env({"TERM=xterm", "PC_SHIM_SLOW_WRITE=2000:(^_^)"});
  env[0] = "LANG=C.UTF-8";  // in place of the shim's LANG=C
  PtyProgram p(env, true, {}, 25, 80, {.blocked = {SIGWINCH}});
  ASSERT_TRUE(p.wait_for(menu_prompt()));
  p.send("4");
  ASSERT_TRUE(p.wait_for("(^_^)"));
  p.resize(30, 80);
  EXPECT_EQ(testing_support::describe(p.wait_exit()), "exit status 0");
  VtermScreen s(30, 80);
  s.feed(p.output());
  EXPECT_EQ(s.cursor(), (Cell{30, 1})) << s.dump();
  EXPECT_NE(s.row_text(13).find("(^_^)"), std::string::npos) << s.dump();
}

}  // namespace
