/*
 * Pins down the Console's exact output bytes, its key handling, its counters and its halt status,
 * using an output kept in memory and keys from a script. Each case builds its own Console, so no
 * bytes, counters or unread keys carry over from one case to the next.
 */
#include "terminal/console.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "support/memory_io.hpp"

namespace terminal {
namespace {

// The console keeps references to the three members above it, so they must stay declared first.
// The script is empty: reading a key through this fixture halts at once.
struct Fixture {
  MemoryOutput out;
  ScriptInput in{""};
  NoPause pause;
  Console console{out, in, pause};
};

// One operation with the bytes it must produce; what names the row when a check fails.
struct OpCase {
  const char* what;
  std::function<void(Console&)> op;
  std::string bytes;
};

TEST(ConsoleTest, OperationsWriteExactBytesInOneWrite) {
  // The rows cover the edges of each form: a count of 1 is dropped, only 0, 0 shortens the cursor
  // position, an empty attribute list still sends its sequence, and a float keeps at least one
  // decimal and at most eight.
  const OpCase cases[] = {
      {"clear", [](Console& c) { c.clear_screen(); }, "\x1b[2J"},
      {"home", [](Console& c) { c.move_cursor(0, 0); }, "\x1b[H"},
      {"row 0", [](Console& c) { c.move_cursor(0, 5); }, "\x1b[0;5H"},
      {"cup", [](Console& c) { c.move_cursor(24, 5); }, "\x1b[24;5H"},
      {"negative", [](Console& c) { c.move_cursor(-1, 3); }, "\x1b[-1;3H"},
      {"down 1", [](Console& c) { c.cursor_down(1); }, "\x1b[B"},
      {"down 3", [](Console& c) { c.cursor_down(3); }, "\x1b[3B"},
      {"left 1", [](Console& c) { c.cursor_left(1); }, "\x1b[D"},
      {"left 2", [](Console& c) { c.cursor_left(2); }, "\x1b[2D"},
      {"sgr 0", [](Console& c) { c.set_attribute(0); }, "\x1b[0m"},
      {"sgr list", [](Console& c) { c.set_attribute({5, 41}); }, "\x1b[5;41m"},
      {"sgr 4;37", [](Console& c) { c.set_attribute({4, 37}); }, "\x1b[4;37m"},
      {"sgr empty", [](Console& c) { c.set_attribute(DisplayAttr{}); }, "\x1b[m"},
      {"bell", [](Console& c) { c.put_byte(7); }, "\a"},
      {"wide code", [](Console& c) { c.put_byte(0x8199); }, "\x81\x99"},
      {"new line", [](Console& c) { c.new_line(); }, "\r\n"},
      {"beep", [](Console& c) { c.beep(); }, "\a"},
      {"text with CR LF", [](Console& c) { c.write_term(SjisText("a\r\nb")); }, "a\r\nb"},
      {"name", [](Console& c) { c.write_term(Name{"*"}); }, "*"},
      {"int 0", [](Console& c) { c.write_term(0); }, "0"},
      {"int -2", [](Console& c) { c.write_term(-2); }, "-2"},
      {"int 11", [](Console& c) { c.write_term(11); }, "11"},
      {"float 0", [](Console& c) { c.write_term(0.0); }, "0.0"},
      {"float 9", [](Console& c) { c.write_term(9.0); }, "9.0"},
      {"float 46", [](Console& c) { c.write_term(46.0); }, "46.0"},
      {"float 100", [](Console& c) { c.write_term(100.0); }, "100.0"},
      {"float fraction", [](Console& c) { c.write_term(0.25); }, "0.25"},
      {"float negative", [](Console& c) { c.write_term(-1.5); }, "-1.5"},
      {"float 8 decimals", [](Console& c) { c.write_term(1.0 / 3.0); }, "0.33333333"},
  };
  for (const OpCase& c : cases) {
    Fixture f;
    c.op(f.console);
    EXPECT_EQ(f.out.bytes(), c.bytes) << c.what;
    // An output may examine each write by itself, as the web page's does when it counts screen
    // clears, so a sequence split over two writes would be missed even with the right bytes.
    EXPECT_EQ(f.out.writes(), 1u) << c.what;
  }
}

TEST(ConsoleTest, ClearOnATerminalAlsoHomesTheCursor) {
  MemoryOutput out;
  ScriptInput in("");
  NoPause pause;
  // The option is off by default, which the "clear" row of the table above covers.
  Console console(out, in, pause, ConsoleOptions{.home_after_clear = true});
  console.clear_screen();
  EXPECT_EQ(out.bytes(), "\x1b[2J\x1b[H");
}

TEST(ConsoleTest, CountersStartAtZeroKeepValuesAndRejectBadIndices) {
  Fixture f;
  // Runs before any set, so it sees the initial values.
  for (int i = 0; i < Console::kCounters; ++i) EXPECT_EQ(f.console.read_counter(i), 0);
  EXPECT_TRUE(f.console.set_counter(10, 7));
  EXPECT_TRUE(f.console.set_counter(20, -3));
  EXPECT_EQ(f.console.read_counter(10), 7);
  EXPECT_EQ(f.console.read_counter(20), -3);
  // 31 is the last valid index; the loop below starts with the nearest invalid ones, -1 and 32.
  EXPECT_TRUE(f.console.set_counter(31, 1));
  for (int bad : {-1, 32, 1000}) {
    EXPECT_FALSE(f.console.set_counter(bad, 99)) << bad;
    EXPECT_EQ(f.console.read_counter(bad), 0) << bad;
  }
  // The rejected writes of 99 must not have landed in a valid counter.
  EXPECT_EQ(f.console.read_counter(10), 7);
  EXPECT_EQ(f.out.bytes(), "");
}

TEST(ConsoleTest, EchoShowsOnlyPrintableKeysAndReturn) {
  // The keys sit on both sides of the echo rule: space and ~ are the ends of the printable range,
  // 0x7F is just past it, and 0x81 could be the first half of a double-byte character.
  struct Case {
    char key;
    std::string shown;
  } cases[] = {{'a', "a"}, {' ', " "}, {'~', "~"}, {'\r', "\r"}, {'\x1b', ""},
               {'\x7f', ""}, {'\n', ""}, {'\x07', ""}, {'\x81', ""}, {'\xff', ""}};
  for (const Case& c : cases) {
    MemoryOutput out;
    ScriptInput in(std::string(1, c.key));
    NoPause pause;
    Console console(out, in, pause);
    // The key is returned even when it is not shown. The cast matters where char is signed: '\xff'
    // would otherwise compare as -1 with the returned 255.
    EXPECT_EQ(console.read_key_echo(), static_cast<unsigned char>(c.key));
    EXPECT_EQ(out.bytes(), c.shown) << int(static_cast<unsigned char>(c.key));
  }
}

TEST(ConsoleTest, SilentReadEchoesNothingAndKeysComeInOrder) {
  MemoryOutput out;
  // Return stands between two printable keys to show that a silent read does not echo it either,
  // though an echoing read would.
  ScriptInput in("1\r2");
  NoPause pause;
  Console console(out, in, pause);
  EXPECT_EQ(console.read_key_silent(), '1');
  EXPECT_EQ(console.read_key_silent(), '\r');
  EXPECT_EQ(console.read_key_silent(), '2');
  EXPECT_EQ(out.bytes(), "");
}

TEST(ConsoleTest, InterruptByteAndEndOfInputHaltWithZeroAndWriteNothing) {
  // The two ways to a halt: the Ctrl-C byte, and a script with nothing in it, which is the end of
  // input.
  for (const char* keys : {"\x03", ""}) {
    // Both readers are tried because only the echoing one has a write after the read, and the halt
    // must come before it.
    for (bool echo : {true, false}) {
      MemoryOutput out;
      ScriptInput in(keys);
      NoPause pause;
      Console console(out, in, pause);
      try {
        echo ? console.read_key_echo() : console.read_key_silent();
        // Reached only if the read returned instead of throwing.
        ADD_FAILURE() << "no halt";
      } catch (const Halt& h) {
        EXPECT_EQ(h.status, 0);
      }
      EXPECT_EQ(out.bytes(), "");
    }
  }
}

// 259 is 0x103, so its low eight bits give 3. A body that simply returns gives 0, the same as a
// halt with status 0.
TEST(ConsoleTest, RunUntilHaltGivesTheHaltsStatusInItsLowEightBits) {
  struct Case {
    const char* what;
    std::function<void(Console&)> body;
    int status;
  } cases[] = {
      {"no halt", [](Console&) {}, 0},
      {"halt 3", [](Console& c) { c.halt(3); }, 3},
      {"halt 259", [](Console& c) { c.halt(256 + 3); }, 3},
      // Nothing after the halt runs.
      {"halt then more", [](Console& c) { c.halt(1); c.halt(2); }, 1},
  };
  for (const Case& c : cases) {
    Fixture f;
    EXPECT_EQ(run_until_halt(f.console, c.body), c.status) << c.what;
  }
}

}  // namespace
}  // namespace terminal
