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

constexpr std::string_view kPen = "\x1b[0;37;40m";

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
  for (const Case& c : cases) EXPECT_EQ(filtered({c.in}), std::string(kPen) + std::string(c.out)) << c.in.substr(1);
}

TEST(OwnColoursOutputTest, ThePenComesOnceBeforeTheFirstBytesAndSplitSequencesAreRewritten) {
  EXPECT_EQ(filtered({"\x1b[2J", "ab\x1b", "[", "0", "mcd"}), std::string(kPen) + "\x1b[2Jab\x1b[0;37;40mcd");
  EXPECT_EQ(filtered({}), "");
}

}  // namespace
}  // namespace terminal
