/*
 * Drives the text-drawing helpers against an in-memory console and compares the exact bytes they
 * send. The table tests build a fresh console for each row, so bytes and pause ticks from one case
 * never reach the next. Typed text is also checked against text shown in one go, which ties the
 * two helpers to the same output. The frame is tested twice: at its smallest for the order of the
 * pieces, then larger for their number.
 */
#include "terminal/helpers.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "support/count.hpp"
#include "support/memory_io.hpp"

namespace terminal {
namespace {

// Pauses show as "|" in the byte stream, so a test sees where each one fell.
using Fixture = MemoryConsole;

TEST(TypeAtTest, WritesPairsWithAPauseAfterEachAndDropsAnOddLastByte) {
  struct Case {
    std::string text;
    std::string bytes;
  } cases[] = {
      {"abcd", "\x1b[32m\x1b[8;1Hab|cd|"},
      {"abc", "\x1b[32m\x1b[8;1Hab|"},
      {"a", "\x1b[32m\x1b[8;1H"},
      {"", "\x1b[32m\x1b[8;1H"},
      // One ASCII byte first: the pairs straddle the double-byte characters.
      {"1\x82\xa0\x82\xa2 ", "\x1b[32m\x1b[8;1H1\x82|\xa0\x82|\xa2 |"},
  };
  for (const Case& c : cases) {
    Fixture f;
    // Pairs are counted in bytes, not characters: "abc" is 3 / 2 = 1 pair and 1000 ticks, and the
    // six-byte Shift-JIS row is 3 pairs and 3000 ticks.
    type_at(f.console, 32, {8, 1}, c.text);
    EXPECT_EQ(f.out.bytes(), c.bytes) << c.text;
    // The pace a user sees: 1000 ticks after each pair (10 ms on a terminal).
    EXPECT_EQ(f.pause.total_ticks(), 1000LL * static_cast<long long>(c.text.size() / 2)) << c.text;
  }
}

TEST(TypeAtTest, EvenTextShowsTheSameBytesAsShowAt) {
  // Six bytes, an even number: with an odd length type_at would drop the last byte and the two
  // streams would differ.
  const std::string text = "1\x82\xa0\x82\xa2 ";
  Fixture typed;
  type_at(typed.console, 37, {3, 5}, text);
  std::string without_pauses = typed.out.bytes();
  // This removes only pauses because the text itself holds no '|' byte.
  std::erase(without_pauses, '|');
  Fixture shown;
  show_at(shown.console, 37, {3, 5}, SjisText(text));
  EXPECT_EQ(without_pauses, shown.out.bytes());
}

TEST(ShowAtTest, WritesValuesAndListsBackToBack) {
  struct Case {
    const char* what;
    // A callable per row lets one table reach show_at with a different kind of value each time.
    // The {0, 0} row expects ESC [ H with no numbers.
    std::function<void(Console&)> call;
    std::string bytes;
  } cases[] = {
      {"empty list", [](Console& c) { show_at(c, 33, {9, 40}, Terms{}); }, "\x1b[33m\x1b[9;40H"},
      {"list", [](Console& c) { show_at(c, 32, {2, 40}, {SjisText("A "), 46.0, SjisText(" % ")}); },
       "\x1b[32m\x1b[2;40HA 46.0 % "},
      {"integer", [](Console& c) { show_at(c, {4, 37}, {1, 2}, 11); }, "\x1b[4;37m\x1b[1;2H11"},
      {"name", [](Console& c) { show_at(c, 0, {0, 0}, Name{"*"}); }, "\x1b[0m\x1b[H*"},
  };
  for (const Case& c : cases) {
    Fixture f;
    c.call(f.console);
    EXPECT_EQ(f.out.bytes(), c.bytes) << c.what;
  }
}

TEST(ShowLinesTest, SetsTheAttributeOnceAndWritesEachLineBelowTheLast) {
  Fixture empty;
  // With no lines the attribute still goes out, but no cursor position does.
  show_lines(empty.console, 37, {4, 40}, {});
  EXPECT_EQ(empty.out.bytes(), "\x1b[37m");

  Fixture four;
  show_lines(four.console, 37, {10, 40}, {SjisText("a"), SjisText("b"), 3, SjisText("d")});
  EXPECT_EQ(four.out.bytes(), "\x1b[37m\x1b[10;40Ha\x1b[11;40Hb\x1b[12;40H3\x1b[13;40Hd");
}

TEST(DrawStarFrameTest, SmallestFrameInOrder) {
  Fixture f;
  EXPECT_TRUE(draw_star_frame(f.console, 36, {2, 3}, 3, 3));
  const std::string star = "\x81\x99", h = "\x86\xa2", v = "\x86\xa4";
  // A piece takes two columns, so the top edge covers columns 3 to 8 and leaves the cursor at 9.
  // Down one and back two puts it at row 3, column 7, under the right corner.
  EXPECT_EQ(f.out.bytes(), "\x1b[36m\x1b[2;3H" + star + h + star +  // top edge
                               "\x1b[B\x1b[2D" +                       // under the top-right corner
                               v + "\x1b[B\x1b[2D" +                   // right edge
                               "\x1b[3;3H" + v + "\x1b[B\x1b[2D" +     // left edge
                               star + h + star);                       // bottom edge
}

TEST(DrawStarFrameTest, EachPieceIsItsOwnWriteAndRunsHaveTheirLengths) {
  Fixture f;
  // Counted from here, so that writes made while setting up the console stay out of the sum.
  const std::size_t before = f.out.writes();
  ASSERT_TRUE(draw_star_frame(f.console, 33, {1, 38}, 16, 16));
  auto count = [&f](std::string_view s) { return testing_support::count(f.out.bytes(), s); };
  EXPECT_EQ(count("\x81\x99"), 4u);
  // A side of 16 less its two corners leaves 14 pieces, on two sides.
  EXPECT_EQ(count("\x86\xa2"), 2u * 14);
  EXPECT_EQ(count("\x86\xa4"), 2u * 14);
  // attribute, 2 cursor positions, 4 corners, 28 horizontal pieces, one
  // down-left pair under the corner, 28 vertical pieces each with its pair.
  EXPECT_EQ(f.out.writes() - before, 1u + 2 + 4 + 28 + 2 + 28 * 3);
}

TEST(DrawStarFrameTest, TooSmallWritesNothing) {
  // Every pair has a side under 3, the least the smallest frame accepts. Empty output also shows
  // that the attribute is not sent before the size is refused.
  for (auto [h, w] : {std::pair{2, 5}, {5, 2}, {0, 0}, {-1, 4}}) {
    Fixture f;
    EXPECT_FALSE(draw_star_frame(f.console, 36, {1, 1}, h, w));
    EXPECT_EQ(f.out.bytes(), "");
  }
}

}  // namespace
}  // namespace terminal
