/*
 * Turns Shift-JIS console streams into text a person can read, and explains where two of them
 * part. Decoding walks the stream one character at a time, taking one or two bytes, and every
 * offset used for an excerpt is first moved back to a character's start. A screen clear splits the
 * stream into screens, and the earliest marker text after a clear gives that screen its name. The
 * comparison puts these together: it finds the first differing byte, names its screen and decodes
 * both streams around it.
 */
#include "support/golden.hpp"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <utility>

#include "support/sjis.hpp"
#include "terminal/sjis.hpp"
#include "terminal/sjis_utf8.hpp"

#ifndef PC_GOLDEN_DIR
#error "PC_GOLDEN_DIR must name the folder of the golden streams"
#endif

namespace testing_support {

namespace {

constexpr std::string_view kClear = "\x1b[2J";

std::string hex(unsigned char b) {
  char s[8];
  std::snprintf(s, sizeof s, "\\x%02X", b);
  return s;
}

// Length of the character starting at i: 2 for a whole double-byte one.
std::size_t char_length(std::string_view s, std::size_t i) {
  // A lead byte counts as double only with a valid trail byte after it, so a broken or cut-off
  // pair advances by one byte and decoding can go on behind it.
  const auto b = static_cast<unsigned char>(s[i]);
  if (terminal::is_sjis_lead(b) && i + 1 < s.size() && terminal::is_sjis_trail(static_cast<unsigned char>(s[i + 1])))
    return 2;
  return 1;
}

// The start of the character holding byte pos, scanning from the stream's
// start: control sequences are ASCII, so only the text decides.
std::size_t char_start(std::string_view s, std::size_t pos) {
  // The scan can't start near pos, because a trail byte may look like a lead byte or like ASCII.
  // For the bytes 41 81 99 and pos 2, the steps are 0 and 1, and the character at 1 reaches past
  // 2, so the result is 1. A pos at or behind the end gives the stream's size.
  std::size_t i = 0;
  while (i < s.size()) {
    const std::size_t n = char_length(s, i);
    if (i + n > pos) return i;
    i += n;
  }
  return s.size();
}

std::string readable_part(std::string_view s, std::size_t from, std::size_t to) {
  std::string out;
  // Precondition: from is a character's start. A character that begins before to is decoded whole,
  // even if its second byte lies at to.
  for (std::size_t i = from; i < to && i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    const std::size_t n = char_length(s, i);
    // Single bytes A1 to DF are half-width katakana, which need the converter just as double-byte
    // characters do.
    if (n == 2 || (b >= 0xA1 && b <= 0xDF)) {
      std::string utf8;
      // A new converter for each character, so nothing from one character can affect the next.
      terminal::SjisToUtf8 converter;
      converter.convert(s.substr(i, n), utf8);
      out += (n == 1 && utf8.empty()) ? hex(b) : utf8;
    } else if (b == 0x1b) {
      out += "\\e";
    } else if (b == 0x07) {
      out += "\\a";
    } else if (b == '\r') {
      out += "\\r";
    } else if (b == '\n') {
      out += "\\n\n";
    } else if (b == '\\') {
      // Doubled, so that a backslash in the stream can't be taken for the start of a spelled-out
      // control.
      out += "\\\\";
    } else if (b >= 0x20 && b < 0x7f) {
      out += static_cast<char>(b);
    } else {
      out += hex(b);
    }
    i += n;
  }
  return out;
}

// Texts only one screen shows, in the order they are tried; the first found
// after a clear names its screen.
const std::pair<std::string, std::string>& marker(std::size_t i) {
  // Built on the first call and kept, so the returned references stay valid. The name "question"
  // is only a stem, which screen_at completes with the number.
  static const std::pair<std::string, std::string> markers[] = {
      {sjis("検索Ｎｏ．を入力して下さい。"), "the main menu"},
      {sjis("ﾘﾀｰﾝ･ｷｰ･ｲﾝ menu 戻り"), "the preface"},
      {sjis("作業の該当英小文字を入力して下さい。"), "the diagnosis menu"},
      {sjis("症状の程度が"), "question"},
      {sjis("次の質問．"), "the next-question prompt"},
      {sjis("前立腺肥大症疑い"), "the verdict"},
      {sjis("ＭＥＮＵ戻りは z を入力"), "the knowledge screen"},
      {" (^_^) ", "the farewell"},
  };
  return markers[i < std::size(markers) ? i : 0];
}
// Must equal the number of rows in markers: a smaller value leaves rows untried, and for a larger
// one marker() gives the first row again.
constexpr std::size_t kMarkers = 8;

// A question's number, from its numbered line at row 8.
std::string question_number(std::string_view s, std::size_t from) {
  const std::size_t at = s.find("\x1b[8;1H", from);
  if (at == std::string_view::npos) return "";
  std::string utf8;
  terminal::SjisToUtf8 converter;
  // The cursor sequence is 6 bytes long, and the 8 bytes after it hold up to four double-byte
  // characters. A line starting with full-width "１２．" gives "12", as the stop ends in 8E, below
  // 90.
  converter.convert(s.substr(at + 6, 8), utf8);
  std::string number;
  // Full-width digits are EF BC 90 to EF BC 99.
  for (std::size_t i = 0; i + 2 < utf8.size() && utf8.compare(i, 2, "\xEF\xBC") == 0; i += 3) {
    const auto c = static_cast<unsigned char>(utf8[i + 2]);
    if (c < 0x90 || c > 0x99) break;
    number += static_cast<char>('0' + (c - 0x90));
  }
  return number;
}

}  // namespace

std::string readable(std::string_view stream) { return readable_part(stream, 0, stream.size()); }

std::string readable_by_screen(std::string_view stream) {
  std::string out;
  std::size_t from = 0;
  // Each piece starts with its own clear, since from is set to the clear's offset; the heading
  // therefore stands before the clear it describes.
  for (std::size_t at = stream.find(kClear); at != std::string_view::npos; at = stream.find(kClear, at + 1)) {
    out += readable_part(stream, from, at);
    if (!out.empty() && out.back() != '\n') out += '\n';
    out += "--- byte " + std::to_string(at) + ": " + screen_at(stream, at) + "\n";
    from = at;
  }
  out += readable_part(stream, from, stream.size());
  return out + "\n";
}

std::string screen_at(std::string_view stream, std::size_t offset) {
  // A clear that begins exactly at offset counts, so its own bytes already belong to the new
  // screen.
  const std::size_t clear = stream.rfind(kClear, offset);
  if (clear == std::string_view::npos) return "the start, before any clear";
  std::size_t best = std::string_view::npos, which = 0;
  for (std::size_t i = 0; i < kMarkers; ++i) {
    const std::size_t at = stream.find(marker(i).first, clear);
    // A marker that isn't found gives npos, the largest value, and so never wins; at equal offsets
    // the earlier row stays.
    if (at < best) best = at, which = i;
  }
  if (best == std::string_view::npos) return "the screen cleared at byte " + std::to_string(clear);
  std::string name = marker(which).second;
  if (name == "question") name += " " + question_number(stream, clear);
  return name;
}

::testing::AssertionResult same_stream(std::string_view expected, std::string_view written) {
  if (expected == written) return ::testing::AssertionSuccess();
  std::size_t at = 0;
  while (at < expected.size() && at < written.size() && expected[at] == written[at]) ++at;
  // When expected is only the beginning of written, the differing byte exists in written alone.
  // The streams are unequal here, so the chosen one always has a byte at this offset.
  const std::string_view named = at < expected.size() ? expected : written;
  const std::size_t start = char_start(named, at);
  // The test keeps the unsigned subtraction from wrapping. With start at 200 the excerpt begins at
  // 140, or at 139 if 140 is the second byte of a character.
  const std::size_t from = char_start(named, start > 60 ? start - 60 : 0);
  auto around = [&](std::string_view s) {
    std::string text = readable_part(s, from, start) + " >>> " + readable_part(s, start, start + 60);
    if (start + 60 >= s.size()) text += "<end of stream>";
    return text;
  };
  ::testing::AssertionResult failure = ::testing::AssertionFailure();
  failure << "first difference at byte " << at << " (expected " << expected.size() << " bytes, written "
          << written.size() << "), in " << screen_at(named, at) << ":\n  expected: " << around(expected)
          << "\n  written:  " << around(written);
  return failure;
}

Golden read_golden(const std::string& name) {
  auto read = [](const std::string& path) {
    // Binary mode keeps CR and LF as they are on every platform; offsets and comparison depend on
    // that.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path + " (made by tests/golden/make.sh)");
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string base = std::string(PC_GOLDEN_DIR) + "/" + name;
  return {read(base + ".keys"), read(base + ".out")};
}

}  // namespace testing_support
