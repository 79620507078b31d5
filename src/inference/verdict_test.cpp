/*
 * Checks the verdict screen byte for byte, from a single bar of stars through the two-figure panel
 * to the whole screen and the prompt after it. The drawing code runs against in-memory consoles,
 * and its output is compared with strings built from the text constants and helpers that spell out
 * the escape sequences. Because the match is exact, a change in the order of drawing or an extra
 * attribute setting fails here even if the screen would look the same. show_verdict takes its
 * scores from the console's counters, so the tests set both counters before calling it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogue/screens.hpp"
#include "support/expected_bytes.hpp"
#include "inference/catalogue.hpp"
#include "inference/index_graphs.hpp"
#include "inference/screens.hpp"
#include "support/memory_io.hpp"
#include "terminal/result.hpp"
#include "texts/panel.hpp"
#include "texts/verdict.hpp"

namespace inference {
namespace {


using Fixture = terminal::MemoryConsole;

using testing_support::at_bytes;
using testing_support::frame_bytes;

// Expected bytes of the four scale lines, the first on the given row and all at column 40. The
// colour is set once, ahead of the first move, and not again for each line.
std::string scale(int row) {
  std::string s = "\x1b[37m";
  for (int i = 0; i < 4; ++i)
    s += "\x1b[" + std::to_string(row + i) + ";40H" + std::string(INDEX_SCALE_LINES[static_cast<std::size_t>(i)]);
  return s;
}

// Counting down, odd stars red and even ones blue, so the last is always red.
std::string stars(int length) {
  // The attribute goes in front of every star, even though neighbours differ only in background:
  // stars(2) is blue then red.
  std::string s;
  for (int k = length; k >= 1; --k) s += (k % 2 == 0) ? "\x1b[5;44m*" : "\x1b[5;41m*";
  return s;
}

// Attribute 0 comes first in the prompt, which ends the colour, underline or blink left over from
// the verdict.
const std::string kPrompt = at_bytes("0", 24, 5) + std::string(texts::LEARNING_PROMPT);

TEST(IndexBarTest, EveryStarHasItsOwnSettingAndAnEmptyBarOnlyMoves) {
  struct Case {
    int length;
    std::string bytes;
  } cases[] = {
      {0, "\x1b[11;41H"},
      {1, "\x1b[11;41H\x1b[5;41m*"},
      {2, "\x1b[11;41H\x1b[5;44m*\x1b[5;41m*"},
      {3, "\x1b[11;41H\x1b[5;41m*\x1b[5;44m*\x1b[5;41m*"},
  };
  for (const Case& c : cases) {
    Fixture f;
    draw_index_bar(f.console, c.length, {11, 41});
    EXPECT_EQ(f.out.bytes(), c.bytes) << c.length;
  }
}

// With no stars drawn, nothing sets an attribute after the scale, so its 37 is still in force when
// the panel is done.
TEST(IndexGraphsTest, BothScoresZeroSendNoBlinkAndEndOnTheScaleColour) {
  Fixture f;
  draw_index_graphs(f.console, 0, 0);
  // The bars start at column 41, one to the right of their scales. The first begins on its scale's
  // top row, 4, the second on the row below its scale's top, 11 against 10.
  const std::string expected = frame_bytes("33", 1, 38, 16, 16) + at_bytes("32", 2, 40) + std::string(texts::HYPERTROPHY_TITLE) +
                               "0.0 % " + scale(4) + "\x1b[4;41H" + at_bytes("33", 9, 40) +
                               std::string(texts::CANCER_TITLE) + "0.0 % " + scale(10) + "\x1b[11;41H";
  EXPECT_EQ(f.out.bytes(), expected);
}

TEST(VerdictScreenTest, MidScoresAreByteExactWithAttributesAccumulating) {
  // Score 5 on both sides: 46 and 56 per cent, the products that a wider
  // intermediate would round down.
  Fixture f;
  // A complete run leaves at least 11 and 9 in the counters, so 16 - 11 and 14 - 9 both give a
  // score of 5.
  f.console.set_counter(HYPERTROPHY_COUNTER, 16);
  f.console.set_counter(CANCER_COUNTER, 14);
  const dialogue::Screen next = show_verdict(f.console);
  EXPECT_EQ(next.run, learning_prompt);

  struct Line {
    const char* sgr;
    int row;
    std::string_view text;
  } explanation[] = {
      {"32", 6, texts::EXPLANATION_1},   {"32", 7, texts::EXPLANATION_2},   {"33", 8, texts::EXPLANATION_3},
      {"33", 9, texts::EXPLANATION_4},   {"37", 11, texts::EXPLANATION_5},  {"37", 12, texts::EXPLANATION_6},
      {"37", 13, texts::EXPLANATION_7},  {"37", 14, texts::EXPLANATION_8},  {"37", 15, texts::EXPLANATION_9},
      {"37", 16, texts::EXPLANATION_10}, {"37", 17, texts::EXPLANATION_11},
  };
  // Follows the calls in show_verdict: clear, bell, title, the two labels with their scores, the
  // panel, then the explanation. The 37 after the title's 4;37 changes only the colour, so the
  // underline stays on.
  std::string expected = "\x1b[2J\a" + at_bytes("4;37", 1, 2) + std::string(texts::VERDICT_TITLE) + at_bytes("37", 3, 10) +
                         std::string(texts::HYPERTROPHY_LABEL) + "5" + at_bytes("37", 4, 10) +
                         std::string(texts::CANCER_LABEL) + "5" + frame_bytes("33", 1, 38, 16, 16) + at_bytes("32", 2, 40) +
                         std::string(texts::HYPERTROPHY_TITLE) + "46.0 % " + scale(4) + "\x1b[4;41H" + stars(9) +
                         at_bytes("33", 9, 40) + std::string(texts::CANCER_TITLE) + "56.0 % " + scale(10) +
                         "\x1b[11;41H" + stars(11);
  for (const Line& l : explanation) {
    // Nothing wider than 36 columns: column 37 keeps the panel clear.
    EXPECT_LE(l.text.size(), 36u) << l.row;
    expected += at_bytes(l.sgr, l.row, 1) + std::string(l.text);
  }
  EXPECT_EQ(f.out.bytes(), expected);
  // Text on this screen is shown at once, not typed pair by pair as the questions are, so no pause
  // may be counted.
  EXPECT_EQ(f.pause.pauses(), 0);
  // Only reads: the counters stay as they were.
  EXPECT_EQ(f.console.read_counter(HYPERTROPHY_COUNTER), 16);
  EXPECT_EQ(f.console.read_counter(CANCER_COUNTER), 14);
}

// The result a verdict hands on is what it draws: the scores beside ＝ and the
// panel's per cent figures, in the screen's own text forms.
TEST(VerdictScreenTest, HandsOnTheResultItShows) {
  struct Keep : terminal::ResultSink {
    std::vector<std::string> kept;
    // Stored as text, so the comparison also fixes how the figures are written: 46.0, not 46.
    void keep(const terminal::Result& r) override { kept.push_back(terminal::result_fields(r)); }
  } sink;
  struct Case {
    int hypertrophy_counter, cancer_counter;
    const char* fields;
  } cases[] = {
      {16, 14, "5,5,46.0,56.0"},   // the products a wider intermediate would round down
      {19, 15, "8,6,73.0,67.0"},   // the README's verdict
      {11, 9, "0,0,0.0,0.0"},      // every answer the lightest
      {22, 18, "11,9,100.0,100.0"},
  };
  for (const Case& c : cases) {
    terminal::MemoryOutput out;
    terminal::ScriptInput in("");
    terminal::CountingPause pause{&out};
    // The sink is handed over by address and shared by all the cases, so it is declared before the
    // loop and outlives each console.
    terminal::Console console{out, in, pause, terminal::ConsoleOptions{.results = &sink}};
    console.set_counter(HYPERTROPHY_COUNTER, c.hypertrophy_counter);
    console.set_counter(CANCER_COUNTER, c.cancer_counter);
    // The same counters on a console given no sink, as the reference for what should be drawn.
    Fixture plain;
    plain.console.set_counter(HYPERTROPHY_COUNTER, c.hypertrophy_counter);
    plain.console.set_counter(CANCER_COUNTER, c.cancer_counter);
    show_verdict(console);
    show_verdict(plain.console);
    // Stops the test before front() is called on an empty vector, and catches a result handed on
    // twice.
    ASSERT_EQ(sink.kept.size(), 1u);
    EXPECT_EQ(sink.kept.front(), c.fields);
    // Keeping changes nothing on the screen.
    EXPECT_EQ(out.bytes(), plain.out.bytes());
    // Without this the next case would find two results and fail the size check.
    sink.kept.clear();
  }
}

TEST(LearningPromptTest, OnlyLowerCaseTAndWLeaveAndEveryOtherByteRings) {
  struct Case {
    const char* key;
    dialogue::Screen::Fn next;
  } cases[] = {
      {"t", dialogue::show_risk_knowledge}, {"w", dialogue::main_menu}, {"T", learning_prompt},
      {"W", learning_prompt},               {"\r", learning_prompt},    {"x", learning_prompt},
  };
  for (const Case& c : cases) {
    Fixture f(c.key);
    EXPECT_EQ(learning_prompt(f.console).run, c.next) << c.key;
    // Read silently: no echo, and only the prompt is written again.
    EXPECT_EQ(f.out.bytes(), kPrompt + (c.next == learning_prompt ? "\a" : "")) << c.key;
  }
}

// An arrow key arrives as ESC, [ and A. Each byte is a wrong key of its own, so the prompt is
// written three times with a bell after it, and a fourth time for the t that leaves.
TEST(LearningPromptTest, ASeveralByteKeyIsDispatchedByteByByte) {
  Fixture f("\x1b[At");
  dialogue::Screen s{learning_prompt};
  int prompts = 0;
  while (s.run == learning_prompt) {
    s = learning_prompt(f.console);
    ++prompts;
  }
  EXPECT_EQ(s.run, dialogue::show_risk_knowledge);
  EXPECT_EQ(prompts, 4);
  EXPECT_EQ(f.out.bytes(), kPrompt + "\a" + kPrompt + "\a" + kPrompt + "\a" + kPrompt);
}

}  // namespace
}  // namespace inference
