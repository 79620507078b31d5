// Checks that a byte stream is only what the console writes: Shift-JIS text
// (with echoed keys), the bell, CR LF, and the control sequences ED, CUP, CUD,
// CUB and SGR, plus the fixed texts sent straight after an ESC.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

struct StreamVerdict {
  bool ok = true;
  std::size_t offset = 0;  // of the first byte that does not fit
  std::string reason;
};

// escape_texts: the texts that may follow a bare ESC (control sequences A and B).
StreamVerdict check_console_stream(std::string_view bytes, const std::vector<std::string_view>& escape_texts);

}  // namespace testing_support
