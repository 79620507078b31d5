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
      // Only 30 to 37 and 40 to 47 are colours here.
      {"\x1b[29;38;39;48;300m", "\x1b[29;38;39;48;300m"},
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

TEST(NoColorOutputTest, AnOverlongSequenceGoesOnAsItCame) {
  const std::string params(100, '1');
  const std::string in = "\x1b[" + params + "m";
  EXPECT_EQ(filtered({in}), in);
}

}  // namespace
}  // namespace terminal
