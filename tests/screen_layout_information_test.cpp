// The preface, the farewell and the knowledge screen as a user sees them,
// cell by cell.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/colours.hpp"
#include "support/vterm_screen.hpp"
#include "texts/farewell.hpp"
#include "texts/knowledge.hpp"
#include "texts/main_menu.hpp"
#include "texts/preface.hpp"

namespace {

using namespace testing_support::colours;
using testing_support::blank;
using testing_support::Cell;
using testing_support::expect_shows;
using testing_support::Look;
using testing_support::show_run;
using testing_support::shows;
using testing_support::shows_frame;
using testing_support::StarFrame;
using testing_support::typed_utf8_of;
using testing_support::utf8_of;
using testing_support::VtermScreen;


// One expected piece of text: where it starts, counted from 1, and its foreground colour. The text
// stays in Shift-JIS as the program holds it, so each test converts it to UTF-8 before comparing
// it with the screen.
struct Line {
  int row;
  int column;
  std::string_view sjis;
  int fg;
};

// Key 1 opens the preface. Text cells and the gaps around them are checked separately, so a stray
// character inside the frame fails the test even when every expected text is in place.
TEST(ScreenLayoutInformationTest, PrefaceAsDrawn) {
  VtermScreen s;
  show_run(s, "1");
  // The title is typed over the frame's top row and replaces its pieces.
  EXPECT_TRUE(shows_frame(s, StarFrame{{1, 1}, 23, 39, Look{.fg = kCyan}, std::pair{5, 44}}));
  // The title fills columns 5 to 44, the same span that the frame check above is given as its
  // exception.
  EXPECT_TRUE(shows(s, {1, 5, typed_utf8_of(texts::MENU_TITLE), {.fg = kWhite, .underline = true}}));

  // Four blocks; the title's underline carries on under all of them.
  const Line prose[] = {
      {3, 5, texts::PREFACE_LINE_3, kWhite},    {4, 5, texts::PREFACE_LINE_4, kWhite},
      {5, 5, texts::PREFACE_LINE_5, kWhite},    {6, 5, texts::PREFACE_LINE_6, kWhite},
      {8, 15, texts::PREFACE_LINE_8, kCyan},    {9, 15, texts::PREFACE_LINE_9, kCyan},
      {10, 15, texts::PREFACE_LINE_10, kCyan},  {11, 15, texts::PREFACE_LINE_11, kCyan},
      {12, 15, texts::PREFACE_LINE_12, kCyan},  {14, 5, texts::PREFACE_LINE_14, kWhite},
      {15, 5, texts::PREFACE_LINE_15, kWhite},  {16, 5, texts::PREFACE_LINE_16, kWhite},
      {17, 5, texts::PREFACE_LINE_17, kWhite},  {19, 15, texts::PREFACE_LINE_19, kYellow},
      {20, 15, texts::PREFACE_LINE_20, kYellow},
  };
  for (const Line& l : prose) {
    const std::string text = typed_utf8_of(l.sjis);
    EXPECT_TRUE(shows(s, {l.row, l.column, text, {.fg = l.fg, .underline = true}}));
    // The frame's pieces are two columns wide: 39 of them from column 1 reach column 78, which
    // leaves columns 3 to 76 as the inside.
    EXPECT_TRUE(blank(s, l.row, 3, l.column - 1)) << l.row;
    // Full-width characters take two columns, so the first cell behind the text comes from its
    // width in columns, not from its length in bytes.
    EXPECT_TRUE(blank(s, l.row, l.column + testing_support::columns_of(text), 76)) << l.row;
  }
  EXPECT_TRUE(shows(s, {22, 25, utf8_of(texts::PREFACE_RETURN), {.fg = kYellow}}));
  // The empty rows between the blocks; row 22 also holds the prompt, so its two sides are checked
  // on their own below.
  for (int row : {2, 7, 13, 18, 21}) EXPECT_TRUE(blank(s, row, 3, 76)) << row;
  EXPECT_TRUE(blank(s, 22, 3, 24));
  EXPECT_TRUE(blank(s, 22, 46, 76));
  EXPECT_TRUE(blank(s, 24, 1, 80));
  // The prompt covers columns 25 to 45, and the cursor waits in the cell right behind it.
  EXPECT_EQ(s.cursor(), (Cell{22, 46}));
}

TEST(ScreenLayoutInformationTest, FarewellAsDrawn) {
  VtermScreen s;
  show_run(s, "4");
  // 28 pieces from column 5 end at column 60 and 12 rows from row 5 end at row 16, so the inside
  // is columns 7 to 58 of rows 6 to 15.
  EXPECT_TRUE(shows_frame(s, StarFrame{{5, 5}, 12, 28, Look{.fg = kDefault, .underline = false}}));
  const Line lines[] = {
      {7, 10, texts::FAREWELL_LINE_7, kCyan},   {8, 10, texts::FAREWELL_LINE_8, kCyan},
      {9, 10, texts::FAREWELL_LINE_9, kCyan},   {10, 10, texts::FAREWELL_LINE_10, kCyan},
      {11, 10, texts::FAREWELL_LINE_11, kCyan}, {13, 10, texts::FAREWELL_LINE_13, kWhite},
  };
  for (const Line& l : lines) {
    // Blinking is ruled out here because only the face behind the last line may blink.
    EXPECT_TRUE(shows(s, {l.row, l.column, typed_utf8_of(l.sjis), {.fg = l.fg, .blink = false}}));
    EXPECT_TRUE(blank(s, l.row, 7, 9)) << l.row;
  }
  // Right behind the last line, which ends at column 43.
  EXPECT_TRUE(shows(s, {13, 44, " (^_^) ", {.fg = kYellow, .blink = true}}));
  // The face with its two blanks is seven columns wide, 44 to 50, so the rest of the row starts at
  // 51.
  EXPECT_TRUE(blank(s, 13, 51, 58));
  for (int row : {6, 12, 14, 15}) EXPECT_TRUE(blank(s, row, 7, 58)) << row;
  // Row 16 is left out because it holds the frame's bottom edge.
  for (int row : {1, 2, 3, 4, 17, 18, 19, 20, 21, 22, 23, 24, 25}) EXPECT_TRUE(blank(s, row, 1, 80)) << row;
  EXPECT_EQ(s.cursor(), (Cell{16, 1}));
}

// The block's own line ends put its pieces on rows 1, 2, ...
std::vector<std::string> block_rows() {
  // Split after conversion, so the pieces can be compared directly with the UTF-8 text of the
  // screen.
  const std::string block = utf8_of(texts::KNOWLEDGE_BLOCK);
  std::vector<std::string> rows;
  for (std::size_t from = 0;;) {
    const std::size_t end = block.find("\r\n", from);
    // The last piece has no line end and runs to the end of the block. A block that ended in CR LF
    // would give one more, empty piece.
    rows.push_back(block.substr(from, end == std::string::npos ? std::string::npos : end - from));
    if (end == std::string::npos) return rows;
    from = end + 2;
  }
}

TEST(ScreenLayoutInformationTest, KnowledgeAsDrawn) {
  VtermScreen s;
  show_run(s, "3");
  const std::vector<std::string> rows = block_rows();
  // Must stop the test rather than just record a failure: the checks below index up to rows[16].
  ASSERT_EQ(rows.size(), 17u);
  EXPECT_TRUE(blank(s, 1, 1, 80));
  EXPECT_TRUE(blank(s, 4, 1, 80));
  // Heading and underline from column 17, after the block's own blanks.
  EXPECT_TRUE(blank(s, 2, 1, 16));
  // Drops the 16 leading blanks, one byte each, so the remaining text starts at column 17.
  EXPECT_TRUE(shows(s, {2, 17, std::string_view(rows[1]).substr(16), {.fg = kWhite}}));
  EXPECT_TRUE(blank(s, 3, 1, 16));
  EXPECT_TRUE(shows(s, {3, 17, std::string_view(rows[2]).substr(16), {.fg = kWhite}}));
  for (int row = 5; row <= 17; ++row) {
    // Screen rows count from 1 and the vector from 0: row 5 is rows[4].
    const std::string& text = rows[static_cast<std::size_t>(row - 1)];
    EXPECT_TRUE(shows(s, {row, 1, text, {.fg = kWhite}}));
    EXPECT_TRUE(blank(s, row, 1 + testing_support::columns_of(text), 80)) << row;
  }
  expect_shows(s, {
      {19, 1, typed_utf8_of(texts::KNOWLEDGE_CLOSING_1), {.fg = kYellow}},
      {20, 1, typed_utf8_of(texts::KNOWLEDGE_CLOSING_2), {.fg = kYellow}},
      {21, 1, typed_utf8_of(texts::KNOWLEDGE_CLOSING_3), {.fg = kYellow}},
      {23, 10, utf8_of(texts::KNOWLEDGE_PROMPT), {.fg = kDefault, .underline = false}},
  });
  for (int row : {18, 22, 24, 25}) EXPECT_TRUE(blank(s, row, 1, 80)) << row;
  EXPECT_TRUE(blank(s, 23, 1, 9));
  // The prompt starts at column 10 and ends at column 34.
  EXPECT_EQ(s.cursor(), (Cell{23, 35}));
  EXPECT_EQ(s.bells(), 0);
}

}  // namespace
