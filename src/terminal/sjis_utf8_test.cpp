/*
 * Checks the Shift-JIS to UTF-8 conversion from three sides: the exact bytes produced, the columns
 * they take by the C library's reckoning, and agreement with iconv's CP932 decoder over the
 * two-byte and katakana ranges. State matters throughout, since a converter holds a lead byte
 * between calls, so cases that must not affect each other each get a fresh one. The last test
 * covers the Output wrapper and counts the writes it passes on.
 */
#include "terminal/sjis_utf8.hpp"

#include <gtest/gtest.h>
#include <iconv.h>

#include <clocale>
#include <cwchar>

#include "support/memory_io.hpp"

namespace terminal {
namespace {

// One converter takes all the writes in turn, so a lead byte ending one is completed by the next.
// A lead still waiting after the last write leaves nothing in the result.
std::string convert(std::initializer_list<std::string_view> writes) {
  SjisToUtf8 c;
  std::string out;
  for (std::string_view w : writes) c.convert(w, out);
  return out;
}

// Columns a UTF-8 string takes on a terminal, by the C library's reckoning.
int columns(const std::string& utf8) {
  // mbsrtowcs and wcswidth follow the process locale, which starts as plain "C", so it has to be
  // set before they run.
  std::setlocale(LC_CTYPE, "C.UTF-8");
  std::mbstate_t state{};
  const char* p = utf8.c_str();
  // UTF-8 never has more characters than bytes; the extra element is for the terminator.
  std::wstring wide(utf8.size() + 1, L'\0');
  std::size_t n = std::mbsrtowcs(wide.data(), &p, wide.size(), &state);
  if (n == static_cast<std::size_t>(-1)) return -1;
  wide.resize(n);
  return ::wcswidth(wide.c_str(), wide.size());
}

TEST(SjisToUtf8Test, ConvertsTextAndPassesControlSequencesUnchanged) {
  // The trail byte 0x42 would be the letter B on its own, but after the lead 0x91 it belongs to
  // the pair.
  EXPECT_EQ(convert({"\x1b[4;37m\x1b[5;25H\x91\x4f\x97\xa7\x91\x42 \xd8\xc0\xb0\xdd\a\r\n"}),
            "\x1b[4;37m\x1b[5;25H前立腺 ﾘﾀｰﾝ\a\r\n");
}

TEST(SjisToUtf8Test, LeadByteWaitsForItsTrailAcrossWrites) {
  EXPECT_EQ(convert({"1\x82", "\xa0\x82", "\xa2 "}), "1あい ");
  SjisToUtf8 c;
  std::string out;
  c.convert("\x81", out);
  EXPECT_TRUE(c.pending());
  EXPECT_EQ(out, "");
  c.convert("\x99", out);
  EXPECT_FALSE(c.pending());
}

TEST(SjisToUtf8Test, FramePiecesAndCornerBecomeTwoColumnsWide) {
  for (std::string_view pair : {"\x81\x99", "\x86\xa2", "\x86\xa4"}) {
    std::string out = convert({pair});
    EXPECT_EQ(columns(out), 2) << out;
  }
  EXPECT_EQ(convert({"\x81\x99\x86\xa2\x86\xa4"}),
            std::string(SjisToUtf8::kCorner) + std::string(SjisToUtf8::kHorizontal) +
                std::string(SjisToUtf8::kVertical));
}

TEST(SjisToUtf8Test, UnconvertiblePairsKeepTheirColumns) {
  struct Case {
    const char* what;
    std::string sjis;
    int cols;
  } cases[] = {
      {"unassigned pair", "\x85\x40", 2},
      {"user-defined area", "\xf0\x40", 2},
      {"lead without trail", "\x82\x1b[m", 2},
      {"stray byte", "\x80", 1},
      {"stray high byte", "\xfd", 1},
  };
  for (const Case& c : cases) {
    std::string out = convert({c.sjis});
    std::string visible = out;
    // wcswidth gives -1 for a string holding ESC, so only the mark before it is measured.
    if (auto esc = visible.find('\x1b'); esc != std::string::npos) visible.erase(esc);
    EXPECT_EQ(columns(visible), c.cols) << c.what;
  }
  EXPECT_EQ(convert({"\x82\x1b[m"}), std::string(SjisToUtf8::kReplacement) + "\x1b[m");
}

// The generated table against the C library's own CP932 decoder, code by
// code: what a UTF-8 terminal shows must not depend on the platform.
TEST(SjisToUtf8Test, EveryCp932CodeConvertsAsIconvDecodesIt) {
  iconv_t cd = iconv_open("UTF-8", "CP932");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1)) << "this C library has no CP932";
  auto iconv_of = [cd](std::string sjis) -> std::string {
    char buf[16];
    char* in = sjis.data();
    std::size_t in_left = sjis.size(), out_left = sizeof buf;
    char* op = buf;
    // Returns the descriptor to its initial state, so a pair that failed leaves nothing behind for
    // the next.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &in, &in_left, &op, &out_left) == static_cast<std::size_t>(-1) || in_left != 0) return "";
    return std::string(buf, sizeof buf - out_left);
  };
  const std::string hand[] = {"\x81\x99", "\x86\xa2", "\x86\xa4"};
  int checked = 0;
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    // 0xA0 to 0xDF are no lead bytes; the katakana among them are checked below.
    if (lead > 0x9F && lead < 0xE0) continue;
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      if (trail == 0x7F) continue;
      const std::string sjis{static_cast<char>(lead), static_cast<char>(trail)};
      if (sjis == hand[0] || sjis == hand[1] || sjis == hand[2]) continue;
      // Empty when iconv has no character for the pair. Code points U+E000 to U+EFFF start with
      // the byte 0xEE.
      std::string want = iconv_of(sjis);
      // The user-defined area has no agreed width: a two-column mark instead.
      if (want.empty() || static_cast<unsigned char>(want[0]) == 0xEE) want = SjisToUtf8::kReplacement;
      ASSERT_EQ(convert({sjis}), want) << std::hex << lead << " " << trail;
      ++checked;
    }
  }
  for (int b = 0xA1; b <= 0xDF; ++b) {
    const std::string sjis(1, static_cast<char>(b));
    ASSERT_EQ(convert({sjis}), iconv_of(sjis)) << std::hex << b;
  }
  iconv_close(cd);
  // 31 + 29 lead bytes times 63 + 125 trail bytes, less the three set by hand: 11277.
  EXPECT_EQ(checked, 60 * 188 - 3);
  // The three mappings CP932 lacks or leaves ambiguous in width.
  EXPECT_EQ(convert({hand[0]}), "＊");
  EXPECT_EQ(convert({hand[1]}), "－");
  EXPECT_EQ(convert({hand[2]}), "｜");
}

TEST(Utf8OutputTest, OneWriteOnwardPerWriteAndNoneForALoneLead) {
  MemoryOutput sink;
  Utf8Output out(sink);
  out.write("\x1b[2J");
  out.write("\x82");
  // The lone lead byte converts to nothing, so the count stays at one.
  EXPECT_EQ(sink.writes(), 1u);
  out.write("\xa0");
  EXPECT_EQ(sink.writes(), 2u);
  EXPECT_EQ(sink.bytes(), "\x1b[2Jあ");
}

}  // namespace
}  // namespace terminal
