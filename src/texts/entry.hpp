// One named text of a group, as the generated tables list them.
#pragma once
#include <string_view>

namespace texts {

struct Entry {
  std::string_view name;
  std::string_view bytes;  // Shift-JIS
};

}  // namespace texts
