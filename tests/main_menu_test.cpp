// The program at start-up and at the main menu, run as a user runs it.
#include <gtest/gtest.h>
#include <signal.h>

#include "support/colours.hpp"
#include "support/count.hpp"
#include "support/expected_bytes.hpp"
#include "support/program.hpp"
#include "support/sjis.hpp"

namespace {

using testing_support::count;
using testing_support::frame_bytes;
using testing_support::PtyProgram;
using testing_support::run_piped;
using testing_support::sjis;

// The Shift-JIS bytes of one main menu drawn into a pipe, from the clear to the prompt. The string
// is built once in a function static, so the returned reference stays good for the whole run.
const std::string& menu_bytes() {
  static const std::string menu =
      "\x1b[2J\x1b[?25h\x1b[2J\x1b[0m\x1b[2J" + frame_bytes("36", 1, 1, 23, 39) +
      "\x1b[4;37m\x1b[5;25H" + sjis("前立腺肥大・癌の入・退院ステージの診断法 ") +
      "\x1b[37m\x1b[8;25H" + sjis("1  まえがき ") +
      "\x1b[37m\x1b[10;25H" + sjis("2  前立腺肥大症か？，癌か？ の診断 ") +
      "\x1b[37m\x1b[12;25H" + sjis("3  診断関連疾病の危険因子の知識 ") +
      "\x1b[37m\x1b[15;25H" + sjis("4  終   了 ") +
      "\x1b[33m\x1b[20;30H" + sjis("検索Ｎｏ．を入力して下さい。 ");
  return menu;
}

TEST(MainMenuProgramTest, PipedStartWrongKeysThenEndOfInputIsByteExact) {
  // One wrong key and then the end of input give the menu, one bell and the menu again. 0 and 5
  // are the digits on either side of the valid 1 to 4.
  for (const char* wrong : {"x", "\r", "0", "5", " "}) {
    auto run = run_piped(wrong);
    EXPECT_EQ(run.out, menu_bytes() + "\a" + menu_bytes()) << int(wrong[0]);
    EXPECT_TRUE(run.ending.exited);
    EXPECT_EQ(run.ending.status, 0);
    EXPECT_EQ(run.err, "");
  }
}

TEST(MainMenuProgramTest, InterruptByteAndEndOfInputEndWithZeroAndNothingMore) {
  for (const char* keys : {"", "\x03", "x\x03zzz"}) {
    auto run = run_piped(keys);
    EXPECT_TRUE(run.ending.exited);
    EXPECT_EQ(run.ending.status, 0);
    // Each drawing of the menu shows the cursor once, so this counts menus: x brings a second one,
    // and the zzz behind the interrupt byte brings no more.
    EXPECT_EQ(count(run.out, "\x1b[?25h"), keys[0] == 'x' ? 2u : 1u);
    EXPECT_TRUE(run.out.ends_with(sjis("検索Ｎｏ．を入力して下さい。 "))) << keys;
  }
}

TEST(MainMenuTerminalTest, SingleKeysWithoutReturnAndTypeAheadKept) {
  PtyProgram p;
  // Typed before the menu is even drawn: neither key may be lost.
  p.send("xy");
  // The first bell shows that keys are being answered, so z is typed into a running program. Three
  // wrong keys then make three bells and, with the first menu, four prompts.
  ASSERT_TRUE(p.wait_for("\a")) << p.output();
  p.send("z");
  const std::string prompt = sjis("検索Ｎｏ．を入力して下さい。 ");
  p.wait_for_count(prompt, 4, std::chrono::seconds(4));
  EXPECT_EQ(count(p.output(), prompt), 4u);
  EXPECT_EQ(count(p.output(), "\a"), 3u);
  // The terminal is in single-key mode while the program runs.
  termios now = p.settings();
  // Without ICANON a key arrives with no Return after it, without ECHO the terminal does not print
  // it by itself, and without ICRNL Return stays \r.
  EXPECT_EQ(now.c_lflag & (ICANON | ECHO), 0u);
  EXPECT_EQ(now.c_iflag & ICRNL, 0u);
  p.send("\x03");
  auto end = p.wait_exit();
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.status, 0);
  EXPECT_TRUE(testing_support::same_settings(p.settings(), p.settings_before()));
}

TEST(MainMenuTerminalTest, SignalsEndTheRunAndGiveTheTerminalBack) {
  struct Case {
    int sig;
    bool exits_zero;  // else ends by that signal
  } cases[] = {{SIGINT, true}, {SIGQUIT, true}, {SIGTERM, false}, {SIGHUP, false}};
  for (const Case& c : cases) {
    PtyProgram p;
    ASSERT_TRUE(p.wait_for(sjis("検索Ｎｏ．を入力して下さい。 ")));
    p.signal(c.sig);
    auto end = p.wait_exit();
    if (c.exits_zero) {
      EXPECT_TRUE(end.exited) << c.sig;
      EXPECT_EQ(end.status, 0) << c.sig;
    } else {
      // The run must die of the signal itself, so that whoever waits for it sees the cause, yet
      // the terminal settings have to be back by then.
      EXPECT_EQ(end.signal, c.sig);
    }
    EXPECT_TRUE(testing_support::same_settings(p.settings(), p.settings_before())) << c.sig;
  }
}

TEST(MainMenuTerminalTest, OutputEncodingFollowsTheLocale) {
  {
    PtyProgram p({"LANG=C.UTF-8", "TERM=xterm"});
    EXPECT_TRUE(p.wait_for("前立腺肥大・癌の入・退院ステージの診断法")) << p.output();
    EXPECT_TRUE(p.wait_for("＊－－"));
    EXPECT_EQ(p.output().find("\x81\x99"), std::string::npos);
  }
  {
    PtyProgram p({"LANG=C", "TERM=xterm"});
    EXPECT_TRUE(p.wait_for(sjis("前立腺肥大・癌の入・退院ステージの診断法")));
    // On a terminal the clear also homes the cursor.
    EXPECT_TRUE(p.output().starts_with(std::string(testing_support::colours::kOwnPen) + "\x1b[2J\x1b[H\x1b[?25h"));
  }
}

}  // namespace
