#include "terminal/own_colours.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "support/memory_io.hpp"

namespace terminal {
namespace {

std::string filtered(const std::vector<std::string_view>& writes) {
  MemoryOutput memory;
  OwnColoursOutput out(memory);
  for (std::string_view w : writes) out.write(w);
  return memory.bytes();
}

// The pen the first bytes are preceded by, as the filter writes it.
std::string pen() { return filtered({""}); }

TEST(OwnColoursOutputTest, EveryResetAndDefaultColourBecomesWhiteOnBlack) {
  struct Case {
    std::string_view in, out;
  } cases[] = {
      {"\x1b[0m", "\x1b[0;37;40m"},
      {"\x1b[m", "\x1b[0;37;40m"},
      {"\x1b[000m", "\x1b[0;37;40m"},
      // What follows a reset in the same setting still wins.
      {"\x1b[0;4;32m", "\x1b[0;37;40;4;32m"},
      {"\x1b[;41m", "\x1b[0;37;40;41m"},
      {"\x1b[4;0m", "\x1b[4;0;37;40m"},
      {"\x1b[39;49m", "\x1b[37;40m"},
      // Colours, underline and blink as they were.
      {"\x1b[4;37m", "\x1b[4;37m"},
      {"\x1b[5;44m", "\x1b[5;44m"},
      {"\x1b[33m", "\x1b[33m"},
      {"\x1b[390m", "\x1b[390m"},
      {"\x1b[00000039m", "\x1b[37m"},
      // Other sequences and text, Shift-JIS bytes included, pass unchanged.
      {"\x1b[2J\x1b[H\x1b[5;25H\x1b[3B\x1b[D\x1b[?25h\x1b[?7h", "\x1b[2J\x1b[H\x1b[5;25H\x1b[3B\x1b[D\x1b[?25h\x1b[?7h"},
      {"\x1b[?0m", "\x1b[?0m"},
      {"\x81\x99\x86\xa2 \x82\xa0\a\r\n", "\x81\x99\x86\xa2 \x82\xa0\a\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(filtered({c.in}), pen() + std::string(c.out)) << c.in.substr(1);
}

// The screens start in the pen every reset gives, before their first byte.
TEST(OwnColoursOutputTest, ThePenComesOnceBeforeTheFirstBytesAndSplitSequencesAreRewritten) {
  EXPECT_EQ(pen(), filtered({"\x1b[0m"}).substr(pen().size()));
  EXPECT_EQ(filtered({"\x1b[2J", "ab\x1b", "[", "0", "mcd"}), pen() + "\x1b[2Jab\x1b[0;37;40mcd");
  EXPECT_EQ(filtered({}), "");
}

// An extended colour (an index of 256, or red, green and blue) stays as it
// is: a 0 or a 39 inside it is a colour's number, not a reset or a default.
TEST(OwnColoursOutputTest, ExtendedColoursStayAsTheyAre) {
  struct Case {
    std::string_view in, out;
  } cases[] = {
      {"\x1b[38;5;0m", "\x1b[38;5;0m"},
      {"\x1b[48;5;39m", "\x1b[48;5;39m"},
      {"\x1b[38;2;0;49;0m", "\x1b[38;2;0;49;0m"},
      {"\x1b[48;2;39;0;0;0m", "\x1b[48;2;39;0;0;0;37;40m"},
      {"\x1b[58;5;0;4m", "\x1b[58;5;0;4m"},
      {"\x1b[4;38;5m", "\x1b[4;38;5m"},
      // Not extended: each number as it stands.
      {"\x1b[38;0m", "\x1b[38;0;37;40m"},
  };
  for (const Case& c : cases) EXPECT_EQ(filtered({c.in}), pen() + std::string(c.out)) << c.in.substr(1);
}

}  // namespace
}  // namespace terminal
