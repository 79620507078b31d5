#include "terminal/sjis_utf8.hpp"

#include <stdexcept>

#include "terminal/sjis.hpp"

namespace terminal {

namespace {

bool is_katakana(unsigned char b) { return b >= 0xA1 && b <= 0xDF; }

// Private-use code points (CP932's user-defined area) have no agreed width.
bool is_private_use(std::string_view utf8) {
  return utf8.size() == 3 && static_cast<unsigned char>(utf8[0]) == 0xEE;
}

}  // namespace

SjisToUtf8::SjisToUtf8() : cd_(iconv_open("UTF-8", "CP932")) {
  if (cd_ == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv: no CP932 to UTF-8 conversion");
}

SjisToUtf8::~SjisToUtf8() { iconv_close(cd_); }

void SjisToUtf8::convert_char(const char* bytes, std::size_t n, std::string& out) {
  char buf[8];
  char* in = const_cast<char*>(bytes);
  std::size_t in_left = n;
  char* op = buf;
  std::size_t out_left = sizeof buf;
  iconv(cd_, nullptr, nullptr, nullptr, nullptr);
  const bool ok = iconv(cd_, &in, &in_left, &op, &out_left) != static_cast<std::size_t>(-1) && in_left == 0;
  std::string_view result(buf, sizeof buf - out_left);
  if (!ok || result.empty() || is_private_use(result)) {
    out += n == 2 ? kReplacement : kNarrowReplacement;
    return;
  }
  out += result;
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
          const char pair[2] = {static_cast<char>(lead), c};
          convert_char(pair, 2, out);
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
    } else if (is_katakana(b)) {
      convert_char(&c, 1, out);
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
