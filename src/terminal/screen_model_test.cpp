#include "terminal/screen_model.hpp"

#include <gtest/gtest.h>

#include "support/memory_io.hpp"
#include "terminal/helpers.hpp"
#include "terminal/sjis_utf8.hpp"

namespace terminal {
namespace {

using Pen = ScreenModel::Pen;

ScreenModel fed(std::string_view bytes) {
  ScreenModel m;
  m.feed(bytes);
  return m;
}

TEST(ScreenModelTest, KeepsCellsCursorAndPen) {
  // A wide character, half-width katakana, a colour and an underline.
  const ScreenModel m = fed("\x1b[2J\x1b[H\x1b[4;37m\x1b[3;5H\x88\xea\xb1x\x1b[0m\x1b[33m\r\n\x1b[2Bz\x1b[2D");
  EXPECT_EQ(m.cell(3, 5).code, 0x88EA);
  EXPECT_TRUE(m.cell(3, 6).right_half);
  EXPECT_EQ(m.cell(3, 7).code, 0xB1);
  EXPECT_EQ(m.cell(3, 8).code, 'x');
  EXPECT_EQ(m.cell(3, 8).pen, (Pen{7, -1, true, false}));
  EXPECT_EQ(m.cell(6, 1).code, 'z');
  EXPECT_EQ(m.cell(6, 1).pen, (Pen{3, -1, false, false}));
  EXPECT_EQ(m.cursor().row, 6);
  EXPECT_EQ(m.cursor().column, 1);  // two left from column 2 stops at the edge
  EXPECT_EQ(m.pen(), (Pen{3, -1, false, false}));
}

TEST(ScreenModelTest, ErasesInThePensColoursAndScrollsAtTheBottom) {
  ScreenModel m = fed("\x1b[5;44m\x1b[2J\x1b[25;1Hbottom\r\n");
  EXPECT_EQ(m.cell(1, 1).pen, (Pen{-1, 4, false, true}));
  EXPECT_EQ(m.cell(24, 1).code, 'b');
  EXPECT_EQ(m.cell(25, 1).code, 0);
  EXPECT_EQ(m.cursor().row, 25);
}

TEST(ScreenModelTest, WrapsAfterTheLastColumnOnlyWithTheNextCharacter) {
  ScreenModel m = fed("\x1b[1;80Ha");
  EXPECT_EQ(m.cursor().column, 80);
  m.feed("b");
  EXPECT_EQ(m.cell(2, 1).code, 'b');
  // A wide character that does not fit in the last column goes to the next row.
  m.feed("\x1b[3;80H\x82\xa0");
  EXPECT_EQ(m.cell(3, 80).code, 0);
  EXPECT_EQ(m.cell(4, 1).code, 0x82A0);
}

TEST(ScreenModelTest, OverwritingHalfAWideCharacterBlanksTheOtherHalf) {
  // Into the right half of the first piece, over the left half of the second.
  const ScreenModel m = fed("\x1b[1;1H\x86\xa2\x86\xa2\x1b[1;2Hx\x1b[1;3Hy");
  EXPECT_EQ(m.cell(1, 1).code, 0);
  EXPECT_EQ(m.cell(1, 2).code, 'x');
  EXPECT_EQ(m.cell(1, 3).code, 'y');
  EXPECT_EQ(m.cell(1, 4).code, 0);
  EXPECT_FALSE(m.cell(1, 4).right_half);
}

TEST(ScreenModelTest, SafePointsLieOutsideSequencesAndPairs) {
  struct Case {
    std::string_view bytes;
    bool safe;
  };
  const Case cases[] = {
      {"", true},          {"\x1b", false},     {"\x1b[", false},   {"\x1b[?25", false},
      {"\x1b[?25h", true}, {"\x88", false},     {"\x88\xea", true}, {"ab\xb1", true},
      {"\x1b[5;4", false}, {"\x1b[5;44m", true}, {"\a\r\n", true},
  };
  for (const Case& c : cases) EXPECT_EQ(fed(c.bytes).at_safe_point(), c.safe) << testing::PrintToString(c.bytes);
  // Across writes, as the console sends them.
  ScreenModel m;
  m.feed("\x1b");
  m.feed("[?25h");
  m.feed("\x88");
  EXPECT_FALSE(m.at_safe_point());
  m.feed("\xea");
  EXPECT_TRUE(m.at_safe_point());
}

// Feeding the repaint of a model into a fresh one gives the same model.
TEST(ScreenModelTest, RepaintRoundTrips) {
  const std::string_view streams[] = {
      "",
      "\x1b[2J\x1b[H\x1b[36m\x1b[1;1H\x81\x99\x86\xa2\x86\xa2\x81\x99\x1b[B\x1b[2D\x86\xa4\x1b[0m\x1b[5;33m:-)",
      "\x1b[33m\x1b[2J\x1b[H\x1b[0m\x1b[10;10Hplain \x1b[5;41mred\x1b[0m\x1b[4;37m",   // blanks in yellow
      "\x1b[2J\x1b[5;44m\x1b[3;3H  \x1b[0m\x1b[2J\x1b[44m\x1b[1;1H\x1b[0mx",       // coloured spaces
      "\x1b[1;79Hab",                                                              // waiting to wrap
      "\x1b[1;79H\x82\xa0",                                                        // the same, wide
      "\x1b[?25h\x1b[?7h\x1b[24;70Hend of a line\r\n\x1b[37mlast",
      "\x1b[2J\x1b[44m\x1b[25;1H\r\n\r\n\x1b[0mscrolled in blue",
  };
  for (std::string_view s : streams) {
    const ScreenModel m = fed(s);
    const ScreenModel again = fed(m.repaint());
    EXPECT_TRUE(again == m) << testing::PrintToString(s);
  }
}

TEST(ScreenModelTest, RepaintSkipsBlanksAndEndsWithThePenInForce) {
  const ScreenModel m = fed("\x1b[2J\x1b[H\x1b[4;37m\x1b[5;25Hab");
  EXPECT_EQ(m.repaint(), "\x1b[0m\x1b[?7h\x1b[2J\x1b[H\x1b[5;25H\x1b[0;4;37mab\x1b[?25h");
}

// The tap passes every byte on unchanged and catches up only at a safe point.
TEST(ScreenTapTest, CatchesUpAtTheNextSafePoint) {
  MemoryOutput next;
  int caught_up = 0;
  std::string seen_then;
  ScreenTap tap(next, [&] {
    ++caught_up;
    seen_then = next.bytes();
  });
  tap.write("\x1b");
  tap.catch_up_when_safe();
  EXPECT_EQ(caught_up, 0);
  tap.write("[?25h");
  EXPECT_EQ(caught_up, 1);
  EXPECT_EQ(seen_then, "\x1b[?25h");
  tap.catch_up_when_safe();
  EXPECT_EQ(caught_up, 2);
  tap.write("x");
  EXPECT_EQ(caught_up, 2);
  EXPECT_EQ(next.bytes(), "\x1b[?25hx");
}

TEST(ScreenModelTest, ALoneLeadByteIsKeptAsAMarkOfTheSameLook) {
  const ScreenModel m = fed("\x88 x");
  EXPECT_EQ(m.cell(1, 1).code, ScreenModel::kLoneLead);
  EXPECT_EQ(m.cell(1, 4).code, 'x');
  SjisToUtf8 a, b;
  std::string lone, mark;
  a.convert("\x88 x", lone);
  b.convert(m.repaint(), mark);
  EXPECT_NE(mark.find(lone), std::string::npos);
}

}  // namespace
}  // namespace terminal
