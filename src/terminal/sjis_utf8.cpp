#include "terminal/sjis_utf8.hpp"

#include "terminal/cp932_table.hpp"
#include "terminal/sjis.hpp"

namespace terminal {

namespace {

// Private-use code points (CP932's user-defined area) have no agreed width.
bool is_private_use(std::uint32_t cp) { return cp >= 0xE000 && cp <= 0xF8FF; }

void append_utf8(std::uint32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Converts one character, or writes a mark as wide as its bytes.
void convert_char(unsigned char lead, unsigned char byte, std::string& out) {
  const std::uint32_t cp = SjisToUtf8::cp932_code_point(lead, byte);
  if (cp == 0 || is_private_use(cp)) {
    out += lead != 0 ? SjisToUtf8::kReplacement : SjisToUtf8::kNarrowReplacement;
    return;
  }
  append_utf8(cp, out);
}

}  // namespace

std::uint32_t SjisToUtf8::cp932_code_point(unsigned char lead, unsigned char byte) {
  if (lead == 0) return is_sjis_katakana(byte) ? cp932::kKatakana[byte - 0xA1] : 0;
  if (!is_sjis_lead(lead) || !is_sjis_trail(byte)) return 0;
  const int row = lead <= 0x9F ? lead - 0x81 : lead - 0xE0 + (0x9F - 0x81 + 1);
  return cp932::kPairs[row * cp932::kTrailsPerLead + (byte - 0x40)];
}

void SjisToUtf8::convert(std::string_view bytes, std::string& out) {
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (lead_ != 0) {
      const unsigned char lead = lead_;
      lead_ = 0;
      if (is_sjis_trail(b)) {
        const unsigned code = (lead << 8) | b;
        if (code == 0x8199) {
          out += kCorner;
        } else if (code == 0x86A2) {
          out += kHorizontal;
        } else if (code == 0x86A4) {
          out += kVertical;
        } else {
          convert_char(lead, b, out);
        }
        continue;
      }
      // A lead byte without its trail still takes its two columns.
      out += kReplacement;
    }
    if (b < 0x80) {
      out += c;
    } else if (is_sjis_lead(b)) {
      lead_ = b;
    } else if (is_sjis_katakana(b)) {
      convert_char(0, b, out);
    } else {
      out += kNarrowReplacement;
    }
  }
}

void Utf8Output::write(std::string_view bytes) {
  buffer_.clear();
  converter_.convert(bytes, buffer_);
  // A lone lead byte has nothing to show yet; its pair goes out with the next write.
  if (!buffer_.empty()) next_.write(buffer_);
}

}  // namespace terminal
