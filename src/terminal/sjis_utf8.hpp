// Converts the program's Shift-JIS stream to UTF-8 on its way to a UTF-8
// terminal, keeping every character exactly as wide as its Shift-JIS bytes.
// One converter for every platform, driven by a CP932 table generated at build
// time, so each shows the very same characters.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "terminal/console.hpp"

namespace terminal {

// Stateful: a lead byte waits for its trail byte, across calls too. ASCII
// (and so every control sequence) passes unchanged. The frame pieces, which
// CP932 lacks, and the ambiguous-width star corner become full-width forms; a
// pair that still does not convert becomes a two-column replacement mark.
class SjisToUtf8 {
 public:
  // Appends the UTF-8 form of bytes to out.
  void convert(std::string_view bytes, std::string& out);
  bool pending() const { return lead_ != 0; }

  // The CP932 character of a lead and trail byte pair, or of a half-width
  // katakana byte (lead 0); 0 when there is none.
  static std::uint32_t cp932_code_point(unsigned char lead, unsigned char byte);

  static constexpr std::string_view kCorner = "\xEF\xBC\x8A";       // U+FF0A FULLWIDTH ASTERISK
  static constexpr std::string_view kHorizontal = "\xEF\xBC\x8D";   // U+FF0D FULLWIDTH HYPHEN-MINUS
  static constexpr std::string_view kVertical = "\xEF\xBD\x9C";     // U+FF5C FULLWIDTH VERTICAL LINE
  static constexpr std::string_view kReplacement = "\xE3\x80\x93";  // U+3013 GETA MARK
  static constexpr std::string_view kNarrowReplacement = "?";

 private:
  unsigned char lead_ = 0;
};

// An Output that converts and hands the result to the next Output, one write
// per write.
class Utf8Output : public Output {
 public:
  explicit Utf8Output(Output& next) : next_(next) {}
  void write(std::string_view bytes) override;

 private:
  Output& next_;
  SjisToUtf8 converter_;
  std::string buffer_;
};

}  // namespace terminal
