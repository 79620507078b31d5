// Test-side conversion, independent of the program's own text compiler.
#pragma once

#include <string>
#include <string_view>

namespace testing_support {

// The CP932 bytes of a UTF-8 string; throws if a character has none.
std::string sjis(std::string_view utf8);

}  // namespace testing_support
