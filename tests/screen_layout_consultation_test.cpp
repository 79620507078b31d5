// The question screens and the verdict as a user sees them, cell by cell.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "inference/index_graphs.hpp"
#include "support/colours.hpp"
#include "support/keys.hpp"
#include "support/vterm_screen.hpp"
#include "texts/panel.hpp"
#include "texts/prompts.hpp"
#include "texts/questions.hpp"
#include "texts/verdict.hpp"

namespace {

using namespace testing_support::colours;
using testing_support::blank;
using testing_support::Cell;
using testing_support::expect_shows;
using testing_support::Look;
using testing_support::looks;
using testing_support::show_run;
using testing_support::show_run_before_last_clear;
using testing_support::shows_frame;
using testing_support::StarFrame;
using testing_support::TextAt;
using testing_support::typed_utf8_of;
using testing_support::utf8_of;
using testing_support::VtermScreen;


// Turns a string of answers, one character per question, into the keys for a whole run. The tests
// pass either a row of "0"s ending in "1", to stop at a chosen question, or the result of
// answers_for, to reach a verdict with given scores.
std::string consultation(std::string_view answers) { return testing_support::consultation_keys(answers); }
using testing_support::answers_for;

// Checks two screens cell by cell, question 7 in green and question 20 in white with its header.
// Each case is reached by answering "0" to the questions before it, so case 7 types "0000001" and
// the echoed "1" belongs to question 7.
TEST(ScreenLayoutConsultationTest, QuestionScreensAsDrawn) {
  struct Case {
    int number;
    // Runs parallel to lines: entry i places line i. Both need the same length, since the loop
    // over lines indexes this vector without a bounds check.
    std::vector<std::pair<int, int>> at;  // row and column of each line
    std::vector<std::string_view> lines;
    int fg;
  };
  const Case cases[] = {
      {7, {{8, 1}, {9, 5}}, {texts::Q07_LINE1, texts::Q07_LINE2}, kGreen},
      {20,
       {{6, 1}, {8, 1}, {9, 7}, {10, 7}},
       {texts::Q20_HEADER, texts::Q20_LINE1, texts::Q20_LINE2, texts::Q20_LINE3},
       kWhite},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    VtermScreen s;
    // Answer "1" last: the next screen clears at once, so look just before.
    show_run_before_last_clear(s, consultation(std::string(static_cast<std::size_t>(c.number - 1), '0') + "1"));
    // Collects the rows that hold question text, so that the sweep further down can leave them
    // out.
    std::vector<int> used_rows;
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
      const auto [row, column] = c.at[i];
      const std::string text = typed_utf8_of(c.lines[i]);
      EXPECT_TRUE(testing_support::shows(s, {row, column, text, {.fg = c.fg}}));
      // The indent left of a line must be empty. For a line at column 1 the range is 1 to 0, which
      // holds no cells.
      EXPECT_TRUE(blank(s, row, 1, column - 1));
      used_rows.push_back(row);
    }
    const std::string answer_1 = utf8_of(texts::ANSWER_LINE_1), answer_2 = utf8_of(texts::ANSWER_LINE_2);
    expect_shows(s, {
        {14, 10, answer_1, {.fg = kCyan}},
        {15, 10, answer_2, {.fg = kCyan}},
        {15, 62, "1", {.fg = kCyan}},
    });
    // Sweeps the whole 25-row screen for stray text. The two answer rows and the question's own
    // rows are skipped because they are not blank; every other row must be empty across all 80
    // columns.
    for (int row = 1; row <= 25; ++row) {
      if (row == 14 || row == 15 || std::find(used_rows.begin(), used_rows.end(), row) != used_rows.end()) continue;
      EXPECT_TRUE(blank(s, row, 1, 80)) << row;
    }
    EXPECT_TRUE(blank(s, 15, 63, 80));
    // The echoed "1" sits in column 62, so the cursor rests one column to its right.
    EXPECT_EQ(s.cursor(), (Cell{15, 63}));
  }
}

// Runs the consultation once per question, stopping at question n each time, and checks layout
// rather than wording: the number, the indent of further lines, and the number of rows used.
TEST(ScreenLayoutConsultationTest, EveryQuestionIsNumberedAndItsLinesAlignedAfterTheNumber) {
  // Lines per question, the final question's header included.
  const int lines[] = {1, 1, 2, 2, 1, 3, 2, 3, 2, 2, 2, 2, 3, 2, 2, 2, 2, 2, 3, 4};
  // Full-width digits take several bytes each, so they are looked up here instead of computed from
  // a char. The elements are std::string so that + can join them.
  const std::string digits[] = {"０", "１", "２", "３", "４", "５", "６", "７", "８", "９"};
  for (int n = 1; n <= 20; ++n) {
    SCOPED_TRACE("question " + std::to_string(n));
    VtermScreen s;
    show_run_before_last_clear(s, consultation(std::string(static_cast<std::size_t>(n - 1), '0') + "1"));
    // Question 7 gives "７．" and question 20 gives "２０．". A number below 10 gets no leading zero.
    const std::string number = (n >= 10 ? digits[n / 10] : "") + digits[n % 10] + "．";
    const int fg = n == 20 ? kWhite : kGreen;
    int first_row = 8;
    // Only the last question has a header, on row 6 with row 7 empty below it. Its numbered line
    // still starts on row 8 like the others.
    if (n == 20) {
      EXPECT_TRUE(testing_support::shows(s, {6, 1, "【最終質問】", {.fg = fg}}));
      EXPECT_TRUE(blank(s, 7, 1, 80));
    }
    EXPECT_TRUE(testing_support::shows(s, {first_row, 1, number, {.fg = fg}}));
    // Each further line starts right under the first character after the number.
    const int column = 1 + testing_support::columns_of(number);
    // Rows from row 8 down. The header of question 20 lies above that and is taken off: 4 - 1 = 3,
    // so its text fills rows 8 to 10 and rows 11 to 13 must be blank.
    const int rows = lines[n - 1] - (n == 20 ? 1 : 0);
    for (int row = first_row + 1; row < first_row + rows; ++row) {
      EXPECT_TRUE(blank(s, row, 1, column - 1)) << row;
      // Two columns are looked at because a full-width character covers two cells. Text further
      // right would leave them blank and fail here, while text further left fails the check above.
      EXPECT_FALSE(blank(s, row, column, column + 1)) << "row " << row << " column " << column << "\n" << s.dump();
      EXPECT_TRUE(looks(s, row, column, column, {.fg = fg})) << row;
    }
    // Nothing more, and nothing wrapped onto the rows below.
    for (int row = first_row + rows; row <= 13; ++row) EXPECT_TRUE(blank(s, row, 1, 80)) << row;
  }
}

// Stars fill columns 41 on, counted down from the length to 1: odd counts
// red, even blue, so the rightmost is always red.
void expect_bar(const VtermScreen& s, int row, int length) {
  for (int j = 1; j <= length; ++j) {
    // k is the countdown value of star j. With length 9, column 41 has k = 9 and is red, column 42
    // has k = 8 and is blue, and column 49 has k = 1 and is red.
    const int k = length - j + 1;
    EXPECT_TRUE(testing_support::shows(s, {row, 40 + j, "*", {.bg = k % 2 == 1 ? kRed : kBlue, .blink = true}}))
        << "star " << j << " of " << length;
  }
}

// Checks the full verdict screen, including colours and attributes that carry over from one piece
// of text to the next. Reordering the output can therefore break expectations for text drawn
// later, even if every position stays the same.
TEST(ScreenLayoutConsultationTest, VerdictAsDrawn) {
  // Hypertrophy 5 (46 %, 9 stars), cancer 9 (100 %, 19 stars).
  VtermScreen s;
  show_run(s, consultation(answers_for(5, 9)));
  const std::string title = utf8_of(texts::VERDICT_TITLE), h_label = utf8_of(texts::HYPERTROPHY_LABEL),
                    c_label = utf8_of(texts::CANCER_LABEL), prompt = utf8_of(texts::LEARNING_PROMPT);
  const std::string h_title = utf8_of(texts::HYPERTROPHY_TITLE) + "46.0" + utf8_of(texts::PERCENT_SUFFIX);
  const std::string c_title = utf8_of(texts::CANCER_TITLE) + "100.0" + utf8_of(texts::PERCENT_SUFFIX);
  std::vector<std::string> scale;
  // The expectations below index entries 0 to 3, so at least four scale lines are needed. Both
  // graphs use the same lines.
  for (auto line : inference::INDEX_SCALE_LINES) scale.push_back(utf8_of(line));

  // The title's underline is never switched off before the prompt.
  expect_shows(s, {
      {1, 2, title, {.fg = kWhite, .underline = true}},
      {3, 10, h_label, {.fg = kWhite, .bg = kDefault, .underline = true, .blink = false}},
      {3, 29, "5", {.fg = kWhite, .underline = true}},
      {4, 10, c_label, {.fg = kWhite, .bg = kDefault, .underline = true, .blink = false}},
      {4, 29, "9", {.fg = kWhite, .underline = true}},
      {2, 40, h_title, {.fg = kGreen, .blink = false}},
      {4, 40, "|", {.fg = kWhite}},
      {4, 50, std::string_view(scale[0]).substr(10), {.fg = kWhite}},
      {5, 40, scale[1], {.fg = kWhite}},
      {6, 40, scale[2], {.fg = kWhite}},
      {7, 40, scale[3], {.fg = kWhite}},
      // After the hypertrophy bar its last, red star's blink carries on.
      {9, 40, c_title, {.fg = kYellow, .bg = kRed, .blink = true}},
      {10, 40, scale[0], {.fg = kWhite, .bg = kRed, .blink = true}},
      {11, 40, "0", {.fg = kWhite}},
      // The cancer bar covers "%" of "0%" and all of "50%", not "100%".
      {11, 60, "  100%", {.fg = kWhite}},
      {12, 40, scale[2], {.fg = kWhite}},
      {13, 40, scale[3], {.fg = kWhite}},
      {24, 5, prompt, {.fg = kDefault, .bg = kDefault, .underline = false, .blink = false}},
  });
  EXPECT_TRUE(shows_frame(s, StarFrame{{1, 38}, 16, 16, Look{.fg = kYellow}}));
  // Nine stars cover columns 41 to 49, which is why row 4 is expected to show "|" at column 40 and
  // the rest of the scale line from column 50. The substr(10) there counts bytes, so it matches
  // ten columns only while those characters are one byte each.
  expect_bar(s, 4, 9);
  // Nineteen stars cover columns 41 to 59, leaving the "0" at column 40 and the text from column
  // 60 visible.
  expect_bar(s, 11, 19);
  // Each score is a single digit at column 29, so the rest of the row up to the panel's edge at
  // column 38 must be empty.
  EXPECT_TRUE(blank(s, 3, 30, 37));
  EXPECT_TRUE(blank(s, 4, 30, 37));
  // Rows inside the panel that carry no graph text: the gaps around the two graphs.
  for (int row : {3, 8, 14, 15}) EXPECT_TRUE(blank(s, row, 40, 67)) << row;

  // The explanation keeps the underline and the last star's red blink; only
  // its foreground changes.
  const struct {
    int row;
    std::string_view text;
    int fg;
  } explanation[] = {
      {6, texts::EXPLANATION_1, kGreen},   {7, texts::EXPLANATION_2, kGreen},   {8, texts::EXPLANATION_3, kYellow},
      {9, texts::EXPLANATION_4, kYellow},  {11, texts::EXPLANATION_5, kWhite},  {12, texts::EXPLANATION_6, kWhite},
      {13, texts::EXPLANATION_7, kWhite},  {14, texts::EXPLANATION_8, kWhite},  {15, texts::EXPLANATION_9, kWhite},
      {16, texts::EXPLANATION_10, kWhite}, {17, texts::EXPLANATION_11, kWhite},
  };
  for (const auto& e : explanation) {
    const std::string text = utf8_of(e.text);
    EXPECT_TRUE(testing_support::shows(s, {e.row, 1, text, {.fg = e.fg, .bg = kRed, .underline = true, .blink = true}}));
    // The text may end anywhere up to column 37, and the remainder of the left half must be empty.
    EXPECT_TRUE(blank(s, e.row, 1 + testing_support::columns_of(text), 37)) << e.row;
  }
  // Between the explanation and the panel; the prompt below runs across it.
  for (int row = 1; row <= 23; ++row) EXPECT_TRUE(blank(s, row, 37, 37)) << row;
  for (int row : {2, 5, 10}) EXPECT_TRUE(blank(s, row, 1, 37)) << row;
  EXPECT_TRUE(blank(s, 1, 1, 1));
  // Row 24 is left out because the prompt crosses it; the checks below cover the cells on either
  // side of the prompt.
  for (int row : {17, 18, 19, 20, 21, 22, 23, 25}) EXPECT_TRUE(blank(s, row, 38, 80)) << row;
  // Starts at row 18, not 17, because the last explanation line stands on row 17 in this half.
  for (int row : {18, 19, 20, 21, 22, 23, 25}) EXPECT_TRUE(blank(s, row, 1, 37)) << row;
  EXPECT_TRUE(blank(s, 24, 1, 4));
  EXPECT_TRUE(blank(s, 24, 50, 80));
  EXPECT_EQ(s.cursor(), (Cell{24, 50}));
}

// With both scores 0 no star is drawn, so the scale lines appear whole from column 40 and no red
// background or blink is left over for the titles and explanation that follow.
TEST(ScreenLayoutConsultationTest, VerdictWithBothScoresZeroBlinksNowhere) {
  VtermScreen s;
  show_run(s, consultation(answers_for(0, 0)));
  const std::string zero = utf8_of(texts::HYPERTROPHY_TITLE) + "0.0" + utf8_of(texts::PERCENT_SUFFIX);
  const std::string c_zero = utf8_of(texts::CANCER_TITLE) + "0.0" + utf8_of(texts::PERCENT_SUFFIX);
  const std::string ticks = utf8_of(texts::INDEX_SCALE_1), percent = utf8_of(texts::INDEX_SCALE_2);
  expect_shows(s, {
      {3, 29, "0", {.fg = kWhite, .underline = true}},
      {4, 29, "0", {.fg = kWhite, .underline = true}},
      {2, 40, zero, {.fg = kGreen}},
      {4, 40, ticks, {.fg = kWhite}},
      {9, 40, c_zero, {.fg = kYellow}},
      {11, 40, percent, {.fg = kWhite}},
      {6, 1, utf8_of(texts::EXPLANATION_1), {.fg = kGreen, .bg = kDefault, .underline = true}},
  });
  // Only blink is given, since colours differ across the screen. Every cell is covered, so a blink
  // left on anywhere fails with its row number.
  for (int row = 1; row <= 25; ++row) EXPECT_TRUE(looks(s, row, 1, 80, {.blink = false})) << row;
}

}  // namespace
