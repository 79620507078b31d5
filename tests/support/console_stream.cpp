/*
 * Walks a byte stream once from the left and stops at the first position that fits no allowed
 * form, returning its offset and a reason. Escape sequences are matched against the caller's fixed
 * texts first, then parsed as control sequences whose parameters the helpers judge. The helpers
 * report by string, where empty means accepted. Nothing is kept between calls.
 */
#include "support/console_stream.hpp"

#include "terminal/sjis.hpp"

namespace testing_support {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A decimal number as the console writes it: digits, no leading zero.
bool is_number(std::string_view s) {
  // Rejects the empty parts that split yields for a missing parameter, as in "3;".
  if (s.empty()) return false;
  for (char c : s)
    if (!is_digit(c)) return false;
  return s.size() == 1 || s[0] != '0';
}

// Returns at least one part, and keeps empty ones: "1;;2" gives "1", "" and "2". The parts are
// views into the caller's bytes.
std::vector<std::string_view> split(std::string_view s) {
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t semi = s.find(';');
    parts.push_back(s.substr(0, semi));
    if (semi == std::string_view::npos) return parts;
    s.remove_prefix(semi + 1);
  }
}

// The parameters before a final byte; empty reason when they fit it.
std::string check_csi(std::string_view params, char final_byte) {
  switch (final_byte) {
    case 'J':
      return params == "2" ? "" : "ED other than 2";
    case 'H': {
      if (params.empty()) return "";
      const auto p = split(params);
      // "3;10" passes; "3", "3;" and "03;10" do not.
      return p.size() == 2 && is_number(p[0]) && is_number(p[1]) ? "" : "malformed CUP";
    }
    case 'B':
    case 'D':
      // A count of 1 is always left out.
      return params.empty() || (is_number(params) && params != "1") ? "" : "malformed CUD/CUB";
    case 'm': {
      if (params.empty()) return "";
      for (std::string_view p : split(params))
        if (!is_number(p)) return "malformed SGR";
      return "";
    }
    default:
      return std::string("control sequence ending in '") + final_byte + "'";
  }
}

}  // namespace

StreamVerdict check_console_stream(std::string_view bytes, const std::vector<std::string_view>& escape_texts) {
  auto bad = [](std::size_t at, std::string why) { return StreamVerdict{false, at, std::move(why)}; };
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b == 0x1B) {
      const std::string_view rest = bytes.substr(i + 1);
      bool fixed = false;
      for (std::string_view t : escape_texts) {
        // An empty text would match behind every ESC, so it is skipped. The first match in list
        // order wins.
        if (!t.empty() && rest.starts_with(t)) {
          i += 1 + t.size();
          fixed = true;
          break;
        }
      }
      if (fixed) continue;
      if (rest.empty() || rest[0] != '[') return bad(i, "ESC not followed by [ or a known text");
      std::size_t j = 1;
      while (j < rest.size() && (is_digit(rest[j]) || rest[j] == ';')) ++j;
      if (j >= rest.size()) return bad(i, "unfinished control sequence");
      // For ESC [2J, j stops at 2, the parameters are "2", the final byte is J and i moves on by
      // 4.
      if (std::string why = check_csi(rest.substr(1, j - 1), rest[j]); !why.empty()) return bad(i, why);
      i += 1 + j + 1;
    } else if (b == '\r') {
      i += (i + 1 < bytes.size() && bytes[i + 1] == '\n') ? 2 : 1;  // a lone CR is an echoed Return
    } else if (b == 0x07 || (b >= 0x20 && b <= 0x7E) || (b >= 0xA1 && b <= 0xDF)) {
      ++i;
    } else if (terminal::is_sjis_lead(b)) {
      if (i + 1 >= bytes.size()) return bad(i, "lead byte at the end");
      if (!terminal::is_sjis_trail(static_cast<unsigned char>(bytes[i + 1]))) return bad(i, "lead byte without a trail byte");
      // Both bytes are taken together, since a trail byte may have the value of an ASCII
      // character.
      i += 2;
    } else {
      return bad(i, "byte " + std::to_string(b) + " is neither text nor a console control");
    }
  }
  return {};
}

}  // namespace testing_support
