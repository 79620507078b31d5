// Every way a run on a terminal can end, and a stop and resume in between:
// the exit status, and the terminal's settings given back as they were.
#include <gtest/gtest.h>
#include <signal.h>

#include <functional>
#include <thread>

#include "support/colours.hpp"
#include "support/count.hpp"
#include "support/keys.hpp"
#include "support/program.hpp"
#include "support/shim.hpp"
#include "support/sjis.hpp"

namespace {

using testing_support::JobShell;
using testing_support::PtyProgram;
using testing_support::same_settings;
using testing_support::sjis;

const std::string& menu_prompt() {
  static const std::string p = sjis("検索Ｎｏ．を入力して下さい。 ");
  return p;
}

// The answer to a wrong key at the main menu: a new bell, then the whole menu
// again after it (a repaint shows the menu too, but rings no bell).
bool answers_wrong_key(JobShell& sh, std::size_t bells_before) {
  if (!sh.shown("\a", bells_before + 1, std::chrono::seconds(3))) return false;
  const std::string& out = sh.output();
  const std::size_t menus_before =
      testing_support::count(std::string_view(out).substr(0, out.rfind('\a')), menu_prompt());
  return sh.shown(menu_prompt(), menus_before + 1, std::chrono::seconds(3));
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

// The line owed to standard error (here: a result not kept) is written once,
// even when Ctrl-C comes while it is being written (a slow reader holds it).
TEST(EndingsTest, CtrlCWhileTheEndingNoteIsWrittenGivesItOnce) {
  const std::string note = "prostate-consult: result not kept: HOME is not set\n";
  const int keys = testing_support::memory_file(
      testing_support::consultation_keys(testing_support::answers_for(8, 6)) + "w4");
  const int out = testing_support::memory_file("");
  int err[2];
  ASSERT_EQ(pipe(err), 0);
  const pid_t pid = testing_support::start_program(
      {keys, out, err[1]}, testing_support::shim_env({"PC_SHIM_SLOW_ERROR_WRITE=2000:result not kept"}),
      {"--keep-result"});
  close(err[1]);
  testing_support::TerminalReader reader(err[0]);
  ASSERT_TRUE(reader.until([&](const std::string& o) { return o.find(note) != std::string::npos; }));
  kill(pid, SIGINT);
  EXPECT_EQ(testing_support::describe(testing_support::wait_program(pid)), "exit status 1");
  EXPECT_EQ(reader.out() + testing_support::read_to_end(err[0]), note);
  close(err[0]);
  close(keys);
  close(out);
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
  EXPECT_TRUE(p.output().ends_with(sjis("次の質問．ﾘﾀｰﾝ･ｷｰ入力 ") + "x" + "\x1b[0m\x1b[?25h\x1b[25;1H\x1b[K"));
  EXPECT_TRUE(same_settings(p.settings(), p.settings_before()));
}

// Whatever the terminal was set to do with Return and Ctrl-J before, in
// single-key mode Return is 13 and Ctrl-J is 10: at the next-question prompt
// Return goes on to question 2 and Ctrl-J gives up.
TEST(SingleKeyModeTest, ReturnAndCtrlJAreTheirOwnWhateverTheTerminalDidWithThem) {
  struct Case {
    const char* name;
    tcflag_t iflag;  // added to the terminal's settings before the start
    std::string key;
    bool next_question;
  } cases[] = {
      {"IGNCR", IGNCR, "\r", true},
      {"INLCR", INLCR, "\n", false},
      {"ICRNL", ICRNL, "\r", true},
  };
  const std::string question_prompt = sjis("｢いいえ｣の方は-> 0 を入力して下さい。");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtyProgram p({"LANG=C", "TERM=xterm"}, true, {}, 25, 80,
                 {.settings = [&c](termios& t) { t.c_iflag |= c.iflag; }});
    ASSERT_TRUE(p.wait_for(menu_prompt()));
    p.send("2a0" + c.key);
    if (c.next_question) {
      EXPECT_TRUE(p.wait_for_count(question_prompt, 2)) << "Return at the prompt did not give question 2";
      p.send("\x03");
    }
    const auto end = p.wait_exit();
    EXPECT_EQ(testing_support::describe(end), "exit status 0");
    if (!c.next_question) {
      EXPECT_EQ(testing_support::count(p.output(), question_prompt), 1u) << "Ctrl-J went on";
    }
    EXPECT_TRUE(same_settings(p.settings(), p.settings_before()));
  }
}

// As a shell runs it: Ctrl-Z stops the program with the terminal given back;
// a key typed while it is stopped waits in the terminal and is answered after
// fg, in single-key mode again.
TEST(JobControlTest, KeyTypedWhileStoppedIsAnsweredAfterFg) {
  const std::string failures = testing_support::run_as_job([](JobShell& sh) {
    if (!sh.expect(sh.shown(menu_prompt(), 1), "the main menu never came")) return;
    sh.expect(sh.single_key_mode(), "not in single-key mode at the main menu");
    if (!sh.ctrl_z_stops()) return;
    sh.expect(sh.settings_as_before(), "while stopped the terminal keeps the program's settings");
    // A wrong key at the main menu: answered by a bell and the menu again.
    const std::size_t bells = sh.times_shown("\a");
    sh.type("x");
    sh.fg();
    sh.expect(sh.wait_single_key_mode(), "after fg the terminal is not in single-key mode again");
    sh.expect(answers_wrong_key(sh, bells), "the key typed while stopped got no answer after fg: was it flushed?");
    sh.ctrl_c_ends();
    sh.expect(sh.settings_as_before(), "the settings were not given back at the end");
  });
  EXPECT_EQ(failures, "");
}

// Stopped, continued and stopped again: a shell that keeps no settings of its
// own (as bash does) gets its line mode and echo back at every stop.
TEST(JobControlTest, EveryStopGivesTheSettingsBack) {
  const std::string failures = testing_support::run_as_job([](JobShell& sh) {
    if (!sh.expect(sh.shown(menu_prompt(), 1), "the main menu never came")) return;
    for (int stop = 1; stop <= 3; ++stop) {
      const std::string nth = "stop " + std::to_string(stop) + ": ";
      if (!sh.ctrl_z_stops()) return;
      sh.expect(sh.settings_as_before(), nth + "the terminal keeps the program's settings");
      sh.fg();
      if (!sh.expect(sh.wait_single_key_mode(), nth + "after fg the terminal is not in single-key mode")) return;
    }
    const std::size_t bells = sh.times_shown("\a");
    sh.type("x");
    sh.expect(answers_wrong_key(sh, bells), "a key after the last fg got no answer");
    sh.ctrl_c_ends();
  });
  EXPECT_EQ(failures, "");
}

// Ctrl-Z, bg, fg: in the background the terminal stops the program as soon
// as it would take single-key mode again or read a key; after fg it has
// single-key mode and answers keys.
TEST(JobControlTest, StopBackgroundForegroundGivesSingleKeyModeAgain) {
  const std::string failures = testing_support::run_as_job([](JobShell& sh) {
    if (!sh.expect(sh.shown(menu_prompt(), 1), "the main menu never came")) return;
    if (!sh.ctrl_z_stops()) return;
    sh.bg();
    const auto background = sh.wait_change(std::chrono::seconds(2));
    sh.expect(background.stopped && (background.stop_signal == SIGTTOU || background.stop_signal == SIGTTIN),
              "bg: " + JobShell::describe(background) + ", not stopped by the terminal (SIGTTOU or SIGTTIN)");
    sh.expect(sh.settings_as_before(), "in the background the program took the terminal's settings");
    sh.fg();
    if (!sh.expect(sh.wait_single_key_mode(), "after Ctrl-Z, bg and fg the terminal stays in line mode")) return;
    const std::size_t bells = sh.times_shown("\a");
    sh.type("x");
    sh.expect(answers_wrong_key(sh, bells), "a key after fg got no answer");
    sh.ctrl_c_ends();
    sh.expect(sh.settings_as_before(), "the settings were not given back at the end");
  });
  EXPECT_EQ(failures, "");
}

// Stopped another way than by Ctrl-Z (kill -STOP) and continued in the
// background: the terminal stops it again at its next write, and after fg it
// goes on. Stopped during the preface's typing it is in a pause; stopped while
// the knowledge screen is written at once, in a write held up by Ctrl-S,
// which may finish in the background but is the only one to.
TEST(JobControlTest, StoppedByOthersAndContinuedInTheBackgroundItWaitsForFgAtItsNextWrite) {
  struct Case {
    const char* name;
    std::string keys;  // at the main menu
    std::string typed_while;  // once shown, the stop comes
    bool held;
    std::string last;  // what the screen ends with, after fg
  } cases[] = {
      {"typing the preface", "1", sjis("科の先生"), false, sjis("ﾘﾀｰﾝ･ｷｰ･ｲﾝ menu 戻り")},
      {"writing the knowledge screen", "\x13" "3", "", true, sjis("ＭＥＮＵ戻りは z を入力")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string failures = testing_support::run_as_job([&c](JobShell& sh) {
      if (!sh.expect(sh.shown(menu_prompt(), 1), "the main menu never came")) return;
      sh.type(c.keys);
      if (!c.typed_while.empty() && !sh.expect(sh.shown(c.typed_while, 1), "never shown: " + c.typed_while)) return;
      if (c.held) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      sh.signal(SIGSTOP);
      const auto stop = sh.wait_change();
      if (!sh.expect(stop.stopped, "SIGSTOP: " + JobShell::describe(stop) + ", not stopped")) return;
      sh.take_terminal();
      sh.wait_quiet();
      const std::size_t stopped = sh.output().size();
      sh.bg();
      if (c.held) sh.type("\x11");  // Ctrl-Q: the held write goes on
      const auto background = sh.wait_change(std::chrono::seconds(2));
      sh.expect(background.stopped && background.stop_signal == SIGTTOU,
                "bg: " + JobShell::describe(background) + ", not stopped by SIGTTOU at its next write");
      sh.wait_quiet();
      const std::size_t written = sh.output().size() - stopped;
      sh.expect(written <= (c.held ? 64u : 0u), "in the background it wrote " + std::to_string(written) + " bytes");
      sh.fg();
      sh.expect(sh.shown(c.last, 1), "after fg the screen was never finished");
      sh.ctrl_c_ends();
    });
    EXPECT_EQ(failures, "");
  }
}

// Put in the background with no stop (the shell took the terminal while the
// preface was typed, the typing going on there), the program must stop for
// the terminal once it comes to wait for a key, rather than wait unseen; and
// after fg it takes that key.
TEST(JobControlTest, PutInTheBackgroundWhileTypingItStopsForTheTerminalAtItsNextKeyWait) {
  const std::string failures = testing_support::run_as_job([](JobShell& sh) {
    if (!sh.expect(sh.shown(menu_prompt(), 1), "the main menu never came")) return;
    sh.type("1");
    if (!sh.expect(sh.shown(sjis("科の先生"), 1), "the preface was never typed")) return;  // early in it
    sh.take_terminal();
    const auto stop = sh.wait_change(std::chrono::seconds(30));
    if (!sh.expect(stop.stopped && (stop.stop_signal == SIGTTOU || stop.stop_signal == SIGTTIN),
                   "at the key wait in the background: " + JobShell::describe(stop) +
                       ", not stopped by the terminal"))
      return;
    sh.expect(sh.output().find(sjis("ﾘﾀｰﾝ･ｷｰ･ｲﾝ menu 戻り")) != std::string::npos, "stopped before the preface's end");
    sh.fg();
    const std::size_t menus = sh.times_shown(menu_prompt());
    sh.type("\r");
    sh.expect(sh.shown(menu_prompt(), menus + 1), "Return after fg gave no main menu");
    sh.ctrl_c_ends();
  });
  EXPECT_EQ(failures, "");
}

// As prostate-consult | tee log, stopped by kill -STOP while it waits for a
// key: the shell puts its own settings back, as bash does, and after fg the
// program must take single-key mode again before its next read, though its
// output is no terminal.
TEST(JobControlTest, WithItsOutputPipedStoppedByOthersItTakesSingleKeyModeBackAfterFg) {
  const std::string failures = testing_support::run_as_job(
      [](JobShell& sh) {
        if (!sh.expect(sh.shown(menu_prompt(), 1), "the main menu never came")) return;
        // Through the pipe: none of what a terminal on its output gets.
        sh.expect(sh.output().find(testing_support::colours::kOwnPen) == std::string::npos,
                  "the output was not piped");
        sh.expect(sh.single_key_mode(), "not in single-key mode at the main menu");
        sh.signal(SIGSTOP);
        const auto stop = sh.wait_change();
        if (!sh.expect(stop.stopped, "SIGSTOP: " + JobShell::describe(stop) + ", not stopped")) return;
        sh.take_terminal();
        sh.restore_settings();
        sh.fg();
        sh.expect(sh.wait_single_key_mode(), "after fg the terminal is not in single-key mode: keys echo and wait");
        const std::size_t bells = sh.times_shown("\a");
        sh.type("x");
        sh.expect(answers_wrong_key(sh, bells), "a key after fg got no answer without Return");
        sh.ctrl_c_ends();
        sh.expect(sh.settings_as_before(), "the settings were not given back at the end");
      },
      {"LANG=C", "TERM=xterm"}, 25, 80, true);
  EXPECT_EQ(failures, "");
}

// The shell takes the foreground while the program runs in single-key mode;
// SIGTERM then must still give the settings back (from the background), leave
// the shell's screen alone and end the program by SIGTERM.
TEST(JobControlTest, SigtermInTheBackgroundGivesTheSettingsBack) {
  const std::string failures = testing_support::run_as_job([](JobShell& sh) {
    if (!sh.expect(sh.shown(menu_prompt(), 1), "the main menu never came")) return;
    sh.expect(sh.single_key_mode(), "not in single-key mode at the main menu");
    sh.take_terminal();
    sh.wait_quiet();
    const std::size_t shells = sh.output().size();
    sh.signal(SIGTERM);
    auto end = sh.wait_change();
    // Caught on its way to the next read, a background job stops for the
    // terminal (SIGTTOU), as it must, and the SIGTERM waits; the shell's kill
    // continues a stopped job, as bash's does.
    if (end.stopped && end.stop_signal == SIGTTOU) {
      sh.signal(SIGCONT);
      end = sh.wait_change();
    }
    sh.expect(end.seen && !end.stopped && end.ending.signal == SIGTERM,
              "SIGTERM in the background: " + JobShell::describe(end) + ", not ended by SIGTERM");
    sh.expect(sh.settings_as_before(), "SIGTERM in the background left the terminal in single-key mode");
    // The screen is the shell's now: no tidy ending, no cursor move.
    sh.wait_quiet();
    sh.expect(sh.output().size() == shells,
              "SIGTERM in the background wrote on the shell's screen: " + sh.output().substr(shells));
  });
  EXPECT_EQ(failures, "");
}

}  // namespace
