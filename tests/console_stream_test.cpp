// The stream check the fuzzer relies on: it must accept everything the
// console writes and nothing else.
#include <gtest/gtest.h>

#include "dialogue/screens.hpp"
#include "support/console_stream.hpp"
#include "support/memory_io.hpp"
#include "texts/main_menu.hpp"

namespace {

using testing_support::check_console_stream;
using namespace std::literals;

const std::vector<std::string_view> kEscapeTexts = {texts::CONTROL_A, texts::CONTROL_B};

TEST(ConsoleStreamTest, AcceptsWhatTheConsoleWrites) {
  terminal::MemoryOutput out;
  terminal::ScriptInput in("x1\r7");
  terminal::NoPause pause;
  terminal::Console console(out, in, pause);
  terminal::run_until_halt(console, dialogue::run_dialogue);
  ASSERT_FALSE(out.bytes().empty());
  EXPECT_TRUE(check_console_stream(out.bytes(), kEscapeTexts).ok);

  for (std::string_view good : {
           std::string_view(""),
           std::string_view("\x1b[2J\x1b[H\x1b[0;5H\x1b[24;80H\x1b[B\x1b[2D\x1b[12B"),
           std::string_view("\x1b[m\x1b[0m\x1b[4;37m\x1b[5;44m\a\r\n\r"),
           std::string_view("\x81\x99\x86\xa2\x86\xa4\xb1\xdf A~"),
           std::string_view("\x1b[?25h\x1b[?7h"),
       })
    EXPECT_TRUE(check_console_stream(good, kEscapeTexts).ok) << testing::PrintToString(std::string(good));
}

TEST(ConsoleStreamTest, RejectsAnythingElseAndSaysWhere) {
  struct Case {
    std::string_view bytes;
    std::size_t offset;
  } cases[] = {
      {"ab\x1b[1B"sv, 2},       // a count of 1 is never written
      {"\x1b[3J"sv, 0},         // only ED 2
      {"\x1b[05;1H"sv, 0},      // leading zero
      {"\x1b[5H"sv, 0},         // CUP needs both numbers
      {"\x1b[4;m"sv, 0},        // dangling separator
      {"\x1b[2K"sv, 0},         // not a sequence the console sends
      {"\x1b[2"sv, 0},          // cut short
      {"\x1b" "A"sv, 0},        // unknown text after ESC
      {"\x81\x1b[m"sv, 0},      // a character split by a sequence
      {"ok\x82"sv, 2},          // ends inside a character
      {"a\nb"sv, 1},            // LF without CR
      {"\x00"sv, 0},            // bytes that are neither text nor controls
      {"\x7f"sv, 0},
      {"\xa0"sv, 0},
      {"\xfd"sv, 0},
  };
  for (const Case& c : cases) {
    const auto v = check_console_stream(c.bytes, kEscapeTexts);
    EXPECT_FALSE(v.ok) << testing::PrintToString(std::string(c.bytes));
    EXPECT_EQ(v.offset, c.offset) << testing::PrintToString(std::string(c.bytes)) << " " << v.reason;
  }
}

}  // namespace
