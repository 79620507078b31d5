// A whole consultation through the built program: main menu key 2, the
// diagnosis menu, twenty questions and the verdict.
#include <gtest/gtest.h>

#include <string>

#include "support/count.hpp"
#include "support/keys.hpp"
#include "support/program.hpp"
#include "support/sjis.hpp"

namespace {

using testing_support::count;
using testing_support::PtyProgram;
using testing_support::run_piped;
using testing_support::sjis;

// The keys of a whole consultation with that many "1" answers on each side.
std::string answers(int yes_h, int yes_c) {
  return testing_support::consultation_keys(testing_support::answers_for(yes_h, yes_c));
}

// The text between the first `from` after `start` and the next `to`.
std::string between(const std::string& hay, const std::string& from, const std::string& to, std::size_t start = 0) {
  const std::size_t a = hay.find(from, start);
  if (a == std::string::npos) return "<missing>";
  const std::size_t b = hay.find(to, a + from.size());
  if (b == std::string::npos) return "<unterminated>";
  return hay.substr(a + from.size(), b - a - from.size());
}

struct Verdict {
  std::string hypertrophy_score, cancer_score, hypertrophy_index, cancer_index;
  std::size_t hypertrophy_bar, cancer_bar;
};

Verdict read_verdict(const std::string& out) {
  // The verdict begins with its clear and bell; question screens ring first.
  const std::size_t v = out.rfind("\x1b[2J\a");
  Verdict r;
  r.hypertrophy_score = between(out, sjis("前立腺肥大症疑い＝ "), "\x1b", v);
  r.cancer_score = between(out, sjis("前立腺癌疑い    ＝ "), "\x1b", v);
  r.hypertrophy_index = between(out, sjis("肥大化指数推定 "), " % ", v);
  r.cancer_index = between(out, sjis("癌化指数推定 "), " % ", v);
  r.hypertrophy_bar = count(between(out, "\x1b[4;41H", "\x1b[33m\x1b[9;40H", v), "*");
  r.cancer_bar = count(between(out, "\x1b[11;41H", "\x1b[32m\x1b[6;1H", v), "*");
  return r;
}

const std::string kLearningPrompt = "\x1b[0m\x1b[24;5H" + sjis(" 危険因子の学習 => t  学習終了 => w MENU 戻り");
const std::string kAnswerLine2 = sjis("              ｢いいえ｣の方は-> 0 を入力して下さい。 ");
const std::string kNextQuestion = "\x1b[33m\x1b[17;45H" + sjis("次の質問．ﾘﾀｰﾝ･ｷｰ入力 ");

TEST(ConsultationProgramTest, ScoresIndexesAndBarsForEveryScore) {
  struct Case {
    int h, c;
    const char *h_index, *c_index;
    std::size_t h_bar, c_bar;
  } cases[] = {
      {0, 9, "0.0", "100.0", 0, 19},  {1, 8, "9.0", "89.0", 1, 17},   {2, 7, "18.0", "78.0", 3, 15},
      {3, 6, "27.0", "67.0", 5, 13},  {4, 5, "36.0", "56.0", 7, 11},  {5, 4, "46.0", "44.0", 9, 8},
      {6, 3, "55.0", "33.0", 11, 6},  {7, 2, "64.0", "22.0", 13, 4},  {8, 1, "73.0", "11.0", 15, 2},
      {9, 0, "82.0", "0.0", 17, 0},   {10, 5, "91.0", "56.0", 19, 11}, {11, 0, "100.0", "0.0", 20, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.h) + " / " + std::to_string(c.c));
    const auto run = run_piped(answers(c.h, c.c));
    EXPECT_TRUE(run.ending.exited);
    EXPECT_EQ(run.ending.status, 0);
    // End of input at the learning prompt.
    EXPECT_TRUE(run.out.ends_with(kLearningPrompt));
    const Verdict v = read_verdict(run.out);
    EXPECT_EQ(v.hypertrophy_score, std::to_string(c.h));
    EXPECT_EQ(v.cancer_score, std::to_string(c.c));
    EXPECT_EQ(v.hypertrophy_index, c.h_index);
    EXPECT_EQ(v.cancer_index, c.c_index);
    EXPECT_EQ(v.hypertrophy_bar, c.h_bar);
    EXPECT_EQ(v.cancer_bar, c.c_bar);
    EXPECT_EQ(count(run.out, kNextQuestion), 19u);
  }
}

TEST(ConsultationProgramTest, WrongAnswersRepeatTheQuestionAndCountNothing) {
  const std::string q1 = "\x1b[2J\x1b[32m\x1b[8;1H" + sjis("１．肥大症");
  const std::string q7 = "\x1b[2J\x1b[32m\x1b[8;1H" + sjis("７．症状");
  struct Case {
    const char* what;
    std::string keys;
    std::string repeat;  // what must follow the answer lines and the wrong key
    std::size_t prompts;
  } cases[] = {
      // Question 1: the wrong key's bell, at once the bell of the new start.
      {"question 1", "2ax" + answers(0, 0).substr(2), "x\a\a" + q1, 19},
      // Question 7: the bell, then the next-question prompt again before it.
      {"question 7", "2a0\r0\r0\r0\r0\r0\ry" + answers(0, 0).substr(13), "y\a\a\x1b[2J" + kNextQuestion + "\r" + q7,
       20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto run = run_piped(c.keys);
    EXPECT_EQ(run.ending.status, 0);
    EXPECT_NE(run.out.find(kAnswerLine2 + c.repeat), std::string::npos);
    EXPECT_EQ(count(run.out, kNextQuestion), c.prompts);
    const Verdict v = read_verdict(run.out);
    EXPECT_EQ(v.hypertrophy_score, "0");
    EXPECT_EQ(v.cancer_score, "0");
  }
}

TEST(ConsultationProgramTest, AnyKeyButReturnAtTheNextQuestionPromptEndsTheRun) {
  struct Case {
    const char* what;
    std::string keys;
    std::string tail;  // the last bytes written
  } cases[] = {
      {"plain key", "2a0x", kNextQuestion + "x"},
      {"after a wrong answer", "2a0\r7n", kAnswerLine2 + "7\a\a\x1b[2J" + kNextQuestion + "n"},
      // A cursor key: ESC is a wrong answer, "[" then ends the run, "A" is never read.
      {"cursor key", "2a0\r\x1b[A", kAnswerLine2 + "\a\a\x1b[2J" + kNextQuestion + "["},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto run = run_piped(c.keys);
    EXPECT_TRUE(run.ending.exited);
    EXPECT_EQ(run.ending.status, 0);
    EXPECT_TRUE(run.out.ends_with(c.tail));
    EXPECT_EQ(run.err, "");
  }
}

TEST(ConsultationTerminalTest, KeysTypedDuringTheTypewriterAreTakenInOrder) {
  PtyProgram p;
  p.send("2a");
  ASSERT_TRUE(p.wait_for(sjis("入力は慎重に")));
  // Question 1 answered, then "1", Return and "0" typed while question 2 is
  // still being typed: they answer it, pass the prompt and answer question 3.
  p.send("1\r");
  ASSERT_TRUE(p.wait_for(sjis("２．")));
  p.send("1\r0");
  // On a terminal the clear also homes the cursor.
  const std::string third_prompt = kAnswerLine2 + "0\a\x1b[2J\x1b[H" + kNextQuestion;
  ASSERT_TRUE(p.wait_for(third_prompt)) << p.output();
  const std::string out = p.output();
  EXPECT_EQ(count(out, kAnswerLine2 + "1\a\x1b[2J\x1b[H" + kNextQuestion), 2u);
  EXPECT_EQ(count(out, kNextQuestion), 3u);
  EXPECT_NE(out.find(sjis("３．")), std::string::npos);
  p.send("\x03");
  const auto end = p.wait_exit();
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.status, 0);
}

}  // namespace
