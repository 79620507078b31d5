// Every way a run on a terminal can end, and a stop and resume in between:
// the exit status, and the terminal's settings given back as they were.
#include <gtest/gtest.h>
#include <signal.h>

#include <functional>

#include "support/program.hpp"
#include "support/sjis.hpp"

namespace {

using testing_support::PtyProgram;
using testing_support::same_settings;
using testing_support::sjis;

const std::string& menu_prompt() {
  static const std::string p = sjis("検索Ｎｏ．を入力して下さい。 ");
  return p;
}

struct Way {
  const char* name;
  std::function<void(PtyProgram&)> act;  // once the main menu waits for a key
  int exit_status;                       // or -1 when it ends by signal
  int signal = 0;
};

TEST(EndingsTest, EachEndingGivesTheTerminalBack) {
  const Way endings[] = {
      {"Ctrl-C at the prompt", [](PtyProgram& p) { p.send("\x03"); }, 0},
      {"Ctrl-\\ at the prompt", [](PtyProgram& p) { p.send("\x1c"); }, 0},
      {"wrong keys, then Ctrl-C", [](PtyProgram& p) { p.send("x5\r\x03"); }, 0},
      {"farewell", [](PtyProgram& p) { p.send("4"); }, 0},
      {"SIGTERM", [](PtyProgram& p) { p.signal(SIGTERM); }, -1, SIGTERM},
      {"SIGHUP", [](PtyProgram& p) { p.signal(SIGHUP); }, -1, SIGHUP},
  };
  for (const Way& e : endings) {
    PtyProgram p;
    ASSERT_TRUE(p.wait_for(menu_prompt())) << e.name;
    e.act(p);
    const auto end = p.wait_exit();
    if (e.exit_status >= 0) {
      EXPECT_TRUE(end.exited) << e.name << " signal " << end.signal;
      EXPECT_EQ(end.status, e.exit_status) << e.name;
    } else {
      EXPECT_EQ(end.signal, e.signal) << e.name;
    }
    EXPECT_TRUE(same_settings(p.settings(), p.settings_before())) << e.name;
  }
}

TEST(EndingsTest, CtrlCWhileThePrefaceIsTypedEndsAtOnce) {
  PtyProgram p;
  ASSERT_TRUE(p.wait_for(menu_prompt()));
  p.send("1");
  // The preface rings after its frame and then types for seconds; break in
  // once it has begun (or after a short wait, where it does not type).
  p.wait_for(menu_prompt() + "\x1b[2J", std::chrono::milliseconds(500));
  p.wait_for("\a", std::chrono::milliseconds(500));
  p.send("\x03");
  const auto end = p.wait_exit(std::chrono::seconds(3));
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.status, 0);
  // Ended mid-way: the return line at the bottom was never reached.
  EXPECT_EQ(p.output().find(sjis("ﾘﾀｰﾝ･ｷｰ･ｲﾝ menu 戻り")), std::string::npos);
  EXPECT_TRUE(same_settings(p.settings(), p.settings_before()));
}

TEST(EndingsTest, HangUpIsTheEndOfInput) {
  {
    // With no controlling terminal a hang-up only ends the input.
    PtyProgram p({"LANG=C", "TERM=xterm"}, false);
    ASSERT_TRUE(p.wait_for(menu_prompt()));
    p.hang_up();
    const auto end = p.wait_exit();
    EXPECT_TRUE(end.exited) << "signal " << end.signal;
    EXPECT_EQ(end.status, 0);
  }
  {
    // On its controlling terminal the kernel sends SIGHUP first.
    PtyProgram p;
    ASSERT_TRUE(p.wait_for(menu_prompt()));
    p.hang_up();
    const auto end = p.wait_exit();
    EXPECT_EQ(end.signal, SIGHUP);
  }
}

TEST(EndingsTest, GivingUpAtTheNextQuestionPrompt) {
  PtyProgram p;
  ASSERT_TRUE(p.wait_for(menu_prompt()));
  p.send("2");
  ASSERT_TRUE(p.wait_for(sjis("前立腺肥大症・前立腺癌の二者択一推論の診断")));
  p.send("a0");
  ASSERT_TRUE(p.wait_for(sjis("次の質問．ﾘﾀｰﾝ･ｷｰ入力 "), std::chrono::seconds(30)));
  p.send("x");
  const auto end = p.wait_exit();
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.status, 0);
  // The echoed key is the program's last byte; on a terminal only the tidy
  // ending of an 80x25 window follows it.
  EXPECT_TRUE(p.output().ends_with(sjis("次の質問．ﾘﾀｰﾝ･ｷｰ入力 ") + "x" + "\x1b[0m\x1b[?25h\x1b[25;1H"));
  EXPECT_TRUE(same_settings(p.settings(), p.settings_before()));
}

TEST(EndingsTest, StopAndResumeLikeAShellJob) {
  const auto run = testing_support::run_stopped_and_resumed(menu_prompt());
  ASSERT_TRUE(run.started);
  EXPECT_TRUE(run.single_key_mode);
  ASSERT_TRUE(run.stopped);
  EXPECT_TRUE(run.settings_given_back);
  EXPECT_TRUE(run.single_key_again);
  EXPECT_TRUE(run.answers_after_resume);
  EXPECT_TRUE(run.ending.exited);
  EXPECT_EQ(run.ending.status, 0);
  EXPECT_TRUE(run.settings_at_end);
}

}  // namespace
