// Counting what a byte stream contains.
#pragma once

#include <cstddef>
#include <string_view>

namespace testing_support {

// Number of non-overlapping occurrences of needle in hay.
inline std::size_t count(std::string_view hay, std::string_view needle) {
  std::size_t n = 0;
  for (std::size_t at = hay.find(needle); at != std::string_view::npos; at = hay.find(needle, at + needle.size())) ++n;
  return n;
}

}  // namespace testing_support
