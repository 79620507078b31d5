// Test-side conversion, independent of the program's own text compiler.
#pragma once

#include <string>
#include <string_view>

namespace testing_support {

// The CP932 bytes of a UTF-8 string; throws if a character has none.
std::string sjis(std::string_view utf8);

// Number of non-overlapping occurrences of needle in hay.
std::size_t count(std::string_view hay, std::string_view needle);

}  // namespace testing_support
