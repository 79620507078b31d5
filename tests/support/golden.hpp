// Comparing the program's output with a checked-in stream, and reading such
// streams: Shift-JIS decoded, controls spelled out, each screen named.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace testing_support {

// The stream as text for a person: characters decoded to UTF-8 (the frame
// pieces too), ESC as \e, the bell as \a, CR and LF as \r and \n with a line
// break after each line end, other bytes as \xNN.
std::string readable(std::string_view stream);

// readable(), with a line naming the screen before every clear.
std::string readable_by_screen(std::string_view stream);

// Which screen the byte at offset belongs to: "the main menu", "question 7",
// "the verdict", ... judged from the last clear at or before it.
std::string screen_at(std::string_view stream, std::size_t offset);

// Equal streams; otherwise the first differing offset, the screen it belongs
// to and both streams decoded around it.
::testing::AssertionResult same_stream(std::string_view expected, std::string_view written);

// The checked-in stream NAME.out and its keys NAME.keys.
struct Golden {
  std::string keys;
  std::string stream;
};
Golden read_golden(const std::string& name);

}  // namespace testing_support
