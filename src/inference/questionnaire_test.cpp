#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogue/screens.hpp"
#include "inference/catalogue.hpp"
#include "inference/screens.hpp"
#include "support/keys.hpp"
#include "support/memory_io.hpp"
#include "terminal/result.hpp"
#include "texts/diagnosis_menu.hpp"
#include "texts/prompts.hpp"

namespace inference {
namespace {

using terminal::Console;
using terminal::ScriptInput;

// Pauses show as "|" in the byte stream.
using Fixture = terminal::MemoryConsole;

// What type_at writes for a text, pauses marked: pairs of bytes, the odd last
// byte left out.
std::string typed(int sgr, int row, int col, std::string_view text) {
  std::string s = "\x1b[" + std::to_string(sgr) + "m\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
  for (std::size_t k = 0; k + 1 < text.size(); k += 2) s += std::string(text.substr(k, 2)) + "|";
  return s;
}

const std::string kAnswerLines = "\x1b[36m\x1b[14;10H" + std::string(texts::ANSWER_LINE_1) +
                                 "\x1b[36m\x1b[15;10H" + std::string(texts::ANSWER_LINE_2);
const std::string kNextQuestion = "\a\x1b[2J\x1b[33m\x1b[17;45H" + std::string(texts::NEXT_QUESTION_TEXT);

bool is(dialogue::Screen s, dialogue::Screen::Fn fn, int arg = 0) { return s.run == fn && s.arg == arg; }

TEST(QuestionnaireTest, EachQuestionFeedsItsOwnSide) {
  // Hypertrophy (H) or cancer (C), question 1 to 20. Every answer adds at
  // least 1, so all "0" leaves 11 and 9; a single "1" adds one more to its side.
  const std::string_view side = "HCHCHCHCHCHCHCHCHCHH";
  for (int n = 1; n <= 20; ++n) {
    std::string answers(20, '0');
    answers[static_cast<std::size_t>(n - 1)] = '1';
    Fixture f(testing_support::consultation_keys(answers));
    EXPECT_EQ(terminal::run_until_halt(f.console, dialogue::run_dialogue), 0);
    const bool hypertrophy = side[static_cast<std::size_t>(n - 1)] == 'H';
    EXPECT_EQ(f.console.read_counter(HYPERTROPHY_COUNTER), hypertrophy ? 12 : 11) << "question " << n;
    EXPECT_EQ(f.console.read_counter(CANCER_COUNTER), hypertrophy ? 9 : 10) << "question " << n;
  }
}

// A platform hears of a consultation's answers from the first one, and of
// its verdict once it shows: between the two, answers would be lost.
TEST(QuestionnaireTest, TellsTheSinkOfTheFirstAnswerOnceAndThenOfTheVerdict) {
  struct Heard : terminal::ResultSink {
    std::vector<std::string> told;
    void keep(const terminal::Result&) override { told.emplace_back("verdict"); }
    void answering() override { told.emplace_back("answering"); }
  };
  struct Case {
    std::string keys;
    std::vector<std::string> told;
  } cases[] = {
      {"2a", {}},                                  // a question shown, none answered
      {"2ax", {}},                                 // a wrong key answers nothing
      {"2ax1", {"answering"}},
      {"2a1\r0\r1", {"answering"}},            // told once, not at every answer
      {testing_support::consultation_keys(std::string(20, '1')), {"answering", "verdict"}},
      {testing_support::consultation_keys(std::string(20, '0')) + "w2a1", {"answering", "verdict", "answering"}},
  };
  for (const Case& c : cases) {
    Heard sink;
    terminal::MemoryOutput out;
    terminal::ScriptInput in(c.keys);
    terminal::CountingPause pause{&out};
    Console console{out, in, pause, terminal::ConsoleOptions{.results = &sink}};
    terminal::run_until_halt(console, dialogue::run_dialogue);
    EXPECT_EQ(sink.told, c.told) << c.keys;
  }
}

TEST(DiagnosisMenuTest, MenuBlockHasItsElevenRowsEachEndingInCrLf) {
  const std::size_t row_lengths[] = {0, 53, 53, 0, 0, 34, 0, 32, 0, 0, 42};
  std::string_view rest = texts::DIAGNOSIS_MENU_TEXT;
  for (std::size_t expected : row_lengths) {
    const std::size_t end = rest.find("\r\n");
    ASSERT_NE(end, std::string_view::npos);
    EXPECT_EQ(end, expected);
    rest.remove_prefix(end + 2);
  }
  EXPECT_TRUE(rest.empty());
}

TEST(DiagnosisMenuTest, DrawsTheMenuAndDispatchesOnTheEchoedKey) {
  const std::string menu = "\x1b[2J\x1b[0m" + std::string(texts::DIAGNOSIS_MENU_TEXT) + "\r\n" +
                           typed(32, 18, 20, texts::MENU_PROMPT_1) + typed(33, 20, 20, texts::MENU_PROMPT_2);
  struct Case {
    const char* key;
    dialogue::Screen::Fn next;
    int arg;
    std::string tail;  // after the menu: the echo, and the bell of a wrong key
  } cases[] = {
      {"a", ask_question, 1, "a"},
      {"b", dialogue::show_risk_knowledge, 0, "b"},
      {"z", dialogue::main_menu, 0, "z"},
      {"A", diagnosis_menu, 0, "A\a"},
      {"Z", diagnosis_menu, 0, "Z\a"},
      {"1", diagnosis_menu, 0, "1\a"},
      {"\r", diagnosis_menu, 0, "\r\a"},
  };
  for (const Case& c : cases) {
    Fixture f(c.key);
    EXPECT_TRUE(is(diagnosis_menu(f.console), c.next, c.arg)) << int(c.key[0]);
    EXPECT_EQ(f.out.bytes(), menu + c.tail) << int(c.key[0]);
  }
}

TEST(QuestionScreenTest, QuestionFourIsByteExact) {
  Fixture f("\r1");
  EXPECT_TRUE(is(ask_question(f.console, 4), ask_question, 5));
  // The short second line stands on its own row; the echoed answer ends it all.
  const std::string expected = kNextQuestion + "\r" + "\x1b[2J" + typed(32, 8, 1, texts::Q04_LINE1) +
                               "\x1b[32m\x1b[9;5H\x82\xc5|\x82\xb7|\x82\xa9|\x81\x48|" + kAnswerLines + "1";
  EXPECT_EQ(f.out.bytes(), expected);
  // The half-width full stop makes the first line 66 bytes, so its blank is typed.
  EXPECT_EQ(texts::Q04_LINE1.size(), 66u);
  EXPECT_EQ(f.pause.pauses(), 33 + 4);
  EXPECT_EQ(f.console.read_counter(CANCER_COUNTER), 2);
  EXPECT_EQ(f.console.read_counter(HYPERTROPHY_COUNTER), 0);
}

TEST(QuestionScreenTest, QuestionTwentyIsByteExactAndLeadsToTheVerdict) {
  Fixture f("\r0");
  EXPECT_TRUE(is(ask_question(f.console, 20), show_verdict));
  const std::string expected = kNextQuestion + "\r" + "\x1b[2J" + typed(37, 6, 1, texts::Q20_HEADER) +
                               typed(37, 8, 1, texts::Q20_LINE1) + typed(37, 9, 7, texts::Q20_LINE2) +
                               typed(37, 10, 7, texts::Q20_LINE3) + kAnswerLines + "0";
  EXPECT_EQ(f.out.bytes(), expected);
  EXPECT_EQ(f.console.read_counter(HYPERTROPHY_COUNTER), 1);
}

TEST(QuestionScreenTest, QuestionOneHasABellInsteadOfThePrompt) {
  Fixture f("y");
  EXPECT_TRUE(is(ask_question(f.console, 1), ask_question, 1));
  EXPECT_EQ(f.out.bytes(), "\a\x1b[2J" + typed(32, 8, 1, texts::Q01_LINE1) + kAnswerLines + "y\a");
}

TEST(QuestionScreenTest, ANonReturnKeyAtThePromptEndsTheRunWithNothingMore) {
  for (const char* key : {"x", "0", "\x1b", "\n"}) {
    Fixture f(key);
    const int status = terminal::run_until_halt(f.console, [](Console& c) { ask_question(c, 7); });
    EXPECT_EQ(status, 0);
    const std::string echo = (key[0] >= 0x20) ? key : "";
    EXPECT_EQ(f.out.bytes(), kNextQuestion + echo) << int(key[0]);
    EXPECT_EQ(f.in.consumed(), 1u);
  }
}

// Records the two counters as they stand at every write, so a test sees
// whether a reset came before anything was drawn.
class WatchedOutput : public terminal::Output {
 public:
  void write(std::string_view bytes) override {
    seen.push_back({std::string(bytes), console->read_counter(HYPERTROPHY_COUNTER),
                    console->read_counter(CANCER_COUNTER)});
  }
  struct Write {
    std::string bytes;
    int hypertrophy, cancer;
  };
  const Console* console = nullptr;
  std::vector<Write> seen;
};

TEST(CounterDisciplineTest, EveryMenuEntryResetsBothBeforeDrawing) {
  WatchedOutput out;
  ScriptInput in("xz");
  terminal::NoPause pause;
  Console console(out, in, pause);
  out.console = &console;
  console.set_counter(HYPERTROPHY_COUNTER, 17);
  console.set_counter(CANCER_COUNTER, 12);
  EXPECT_TRUE(is(diagnosis_menu(console), diagnosis_menu));
  console.set_counter(CANCER_COUNTER, 5);  // as if something had been left over
  EXPECT_TRUE(is(diagnosis_menu(console), dialogue::main_menu));
  int clears = 0;
  for (const auto& w : out.seen) {
    if (w.bytes == "\x1b[2J") {
      ++clears;
      continue;  // the clear itself may still see the old values
    }
    EXPECT_EQ(w.hypertrophy, 0) << w.bytes;
    EXPECT_EQ(w.cancer, 0) << w.bytes;
  }
  EXPECT_EQ(clears, 2);
  EXPECT_EQ(out.seen[1].bytes, "\x1b[0m");
}

TEST(CounterDisciplineTest, WrongAnswersTouchNothingAndEachAnswerCountsOnce) {
  struct Case {
    int question;
    const char* keys;
    int hypertrophy, cancer;  // after the screen, from 3 and 4
    bool accepted;
  } cases[] = {
      {1, "2", 3, 4, false},  {1, "0", 4, 4, true},   {1, "1", 5, 4, true},
      {7, "\r ", 3, 4, false}, {7, "\ry", 3, 4, false}, {7, "\r\r", 3, 4, false},
      {8, "\r1", 3, 6, true},  {20, "\r1", 5, 4, true},
  };
  for (const Case& c : cases) {
    Fixture f(c.keys);
    f.console.set_counter(HYPERTROPHY_COUNTER, 3);
    f.console.set_counter(CANCER_COUNTER, 4);
    const dialogue::Screen next = ask_question(f.console, c.question);
    EXPECT_EQ(next.run == ask_question && next.arg == c.question, !c.accepted) << c.question << c.keys;
    EXPECT_EQ(f.console.read_counter(HYPERTROPHY_COUNTER), c.hypertrophy) << c.question << c.keys;
    EXPECT_EQ(f.console.read_counter(CANCER_COUNTER), c.cancer) << c.question << c.keys;
    if (!c.accepted) {
      EXPECT_TRUE(f.out.bytes().ends_with("\a"));
    }
  }
}

TEST(CounterDisciplineTest, BackToTheMenuThenANewConsultationStartsFromZero) {
  // All "1" first, back to the menu with w, then all "0": the second verdict
  // shows only the new answers.
  std::string keys = "a1";
  for (int n = 2; n <= 20; ++n) keys += "\r1";
  keys += "w2a0";
  for (int n = 2; n <= 20; ++n) keys += "\r0";
  Fixture f(keys);
  const int status = terminal::run_until_halt(f.console, [](Console& c) { dialogue::run_screens(c, {diagnosis_menu}); });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(f.in.consumed(), keys.size());
  EXPECT_EQ(f.console.read_counter(HYPERTROPHY_COUNTER), 11);
  EXPECT_EQ(f.console.read_counter(CANCER_COUNTER), 9);
}

}  // namespace
}  // namespace inference
