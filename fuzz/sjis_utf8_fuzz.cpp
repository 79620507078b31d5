// Arbitrary bytes through the UTF-8 conversion: no crash, the result is
// always valid UTF-8, and how the bytes are split into writes never changes
// what comes out (a lead byte waits for its trail across writes).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "support/memory_io.hpp"
#include "terminal/sjis_utf8.hpp"

namespace {

// Shortest forms only, no surrogates, nothing above U+10FFFF.
bool valid_utf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t n;
    std::uint32_t cp;
    if (b < 0x80) {
      ++i;
      continue;
    } else if (b >= 0xC2 && b <= 0xDF) {
      n = 2, cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      n = 3, cp = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      n = 4, cp = b & 0x07;
    } else {
      return false;
    }
    if (i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k) {
      const auto c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3F);
    }
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += n;
  }
  return true;
}

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks where the writes are split; the rest is the stream.
  std::uint32_t state = data[0] * 2654435761u + 1;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  terminal::MemoryOutput whole;
  {
    terminal::Utf8Output out(whole);
    out.write(bytes);
  }
  terminal::MemoryOutput pieces;
  {
    terminal::Utf8Output out(pieces);
    for (std::size_t at = 0; at < bytes.size();) {
      state = state * 1103515245u + 12345u;
      const std::size_t n = (state >> 16) % 5;  // 0 to 4 bytes, empty writes included
      out.write(bytes.substr(at, n));
      at += n;
    }
  }
  if (!valid_utf8(whole.bytes())) fail("invalid UTF-8");
  if (pieces.bytes() != whole.bytes()) fail("split writes gave a different result");
  return 0;
}
