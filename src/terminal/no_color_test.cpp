#include "terminal/no_color.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "support/memory_io.hpp"

namespace terminal {
namespace {

std::string filtered(const std::vector<std::string_view>& writes) {
  MemoryOutput memory;
  NoColorOutput out(memory);
  for (std::string_view w : writes) out.write(w);
  return memory.bytes();
}

TEST(NoColorOutputTest, ColoursLeaveEveryAttributeSettingAndTheRestStays) {
  struct Case {
    std::string_view in, out;
  } cases[] = {
      {"\x1b[4;37m", "\x1b[4m"},
      {"\x1b[5;44m", "\x1b[5m"},
      {"\x1b[31;4;47;5m", "\x1b[4;5m"},
      {"\x1b[0m", "\x1b[0m"},
      {"\x1b[m", "\x1b[m"},
      {"\x1b[0;33m", "\x1b[0m"},
      // Nothing left: dropped whole, never ESC [ m, which would end the underline.
      {"\x1b[33m", ""},
      {"\x1b[30m\x1b[37m\x1b[40m\x1b[47m", ""},
      {"\x1b[37;40m", ""},
      {"\x1b[037m", ""},
      // An empty parameter is a reset and stays one.
      {"\x1b[;31m", "\x1b[m"},
      // Only 30 to 37 and 40 to 47 are colours here, and the extended ones.
      {"\x1b[29;39;49;300m", "\x1b[29;39;49;300m"},
      // Other sequences and text, Shift-JIS bytes included, pass unchanged.
      {"\x1b[2J\x1b[H\x1b[5;25H\x1b[3B\x1b[D", "\x1b[2J\x1b[H\x1b[5;25H\x1b[3B\x1b[D"},
      {"\x1b[?25h\x1b[?7h", "\x1b[?25h\x1b[?7h"},
      {"\x1b[?31m", "\x1b[?31m"},
      {"\x81\x99\x86\xa2 \x1b[36m\x82\xa0\a\r\n", "\x81\x99\x86\xa2 \x82\xa0\a\r\n"},
      // Escapes that start no control sequence, or never finish one.
      {"\x1b" "c\x1b\x1b[31mx", "\x1b" "c\x1bx"},
      {"\x1b[3\ax", "\x1b[3\ax"},
  };
  for (const Case& c : cases) EXPECT_EQ(filtered({c.in}), c.out) << c.in.substr(1);
}

// An extended colour (an index of 256, or red, green and blue; for the
// characters, the background or the underline) goes whole: its numbers are
// no attributes of their own.
TEST(NoColorOutputTest, ExtendedColoursLeaveWhole) {
  struct Case {
    std::string_view in, out;
  } cases[] = {
      {"\x1b[38;5;49m", ""},
      {"\x1b[48;5;4m", ""},
      {"\x1b[4;38;5;31;5m", "\x1b[4;5m"},
      {"\x1b[38;2;0;5;4m", ""},
      {"\x1b[1;48;2;255;0;37;4m", "\x1b[1;4m"},
      {"\x1b[58;5;1;4m", "\x1b[4m"},
      {"\x1b[038;005;1;4m", "\x1b[4m"},
      // Beside the plain colours, and more than one in a setting.
      {"\x1b[0;31;38;5;0;48;2;1;2;3;44m", "\x1b[0m"},
      // Cut short at the end: what there is goes.
      {"\x1b[4;38;5m", "\x1b[4m"},
      {"\x1b[4;48;2;1m", "\x1b[4m"},
      // Not extended: 38 or 48 alone, or with another kind, is judged number
      // by number.
      {"\x1b[38;4m", "\x1b[38;4m"},
      {"\x1b[48;3;31m", "\x1b[48;3m"},
  };
  for (const Case& c : cases) EXPECT_EQ(filtered({c.in}), c.out) << c.in.substr(1);
}

TEST(NoColorOutputTest, SequencesSplitAcrossWritesAreStillRewritten) {
  EXPECT_EQ(filtered({"ab\x1b", "[4", ";3", "3mcd"}), "ab\x1b[4mcd");
  EXPECT_EQ(filtered({"\x1b", "[", "36", "m", "x"}), "x");
  MemoryOutput memory;
  NoColorOutput out(memory);
  out.write("ab\x1b[");
  // What came before the unfinished sequence is not held back.
  EXPECT_EQ(memory.bytes(), "ab");
  EXPECT_EQ(memory.writes(), 1u);
  out.write("33m");
  EXPECT_EQ(memory.writes(), 1u);
}

// Far longer than any the screens send, a setting is not this filter's to
// judge: made of colours it would lose them all, but it goes on as it came.
// One of the same kind a little shorter is still rewritten.
TEST(NoColorOutputTest, AnOverlongSequenceGoesOnAsItCame) {
  std::string params = "4";
  while (params.size() < 100) params += ";31;42";
  const std::string in = "\x1b[" + params + "m";
  EXPECT_EQ(filtered({in}), in);
  EXPECT_EQ(filtered({"\x1b[4;31;42;5;31;42;4;31;42;5;31;42;4;31;42;5;31;42;4m"}), "\x1b[4;5;4;5;4;5;4m");
}

}  // namespace
}  // namespace terminal
