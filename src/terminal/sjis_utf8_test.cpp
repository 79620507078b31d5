#include "terminal/sjis_utf8.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cwchar>

#include "terminal/memory_io.hpp"

namespace terminal {
namespace {

std::string convert(std::initializer_list<std::string_view> writes) {
  SjisToUtf8 c;
  std::string out;
  for (std::string_view w : writes) c.convert(w, out);
  return out;
}

// Columns a UTF-8 string takes on a terminal, by the C library's reckoning.
int columns(const std::string& utf8) {
  std::setlocale(LC_CTYPE, "C.UTF-8");
  std::mbstate_t state{};
  const char* p = utf8.c_str();
  std::wstring wide(utf8.size() + 1, L'\0');
  std::size_t n = std::mbsrtowcs(wide.data(), &p, wide.size(), &state);
  if (n == static_cast<std::size_t>(-1)) return -1;
  wide.resize(n);
  return ::wcswidth(wide.c_str(), wide.size());
}

TEST(SjisToUtf8Test, ConvertsTextAndPassesControlSequencesUnchanged) {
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
    if (auto esc = visible.find('\x1b'); esc != std::string::npos) visible.erase(esc);
    EXPECT_EQ(columns(visible), c.cols) << c.what;
  }
  EXPECT_EQ(convert({"\x82\x1b[m"}), std::string(SjisToUtf8::kReplacement) + "\x1b[m");
}

TEST(Utf8OutputTest, OneWriteOnwardPerWriteAndNoneForALoneLead) {
  MemoryOutput sink;
  Utf8Output out(sink);
  out.write("\x1b[2J");
  out.write("\x82");
  EXPECT_EQ(sink.writes(), 1u);
  out.write("\xa0");
  EXPECT_EQ(sink.writes(), 2u);
  EXPECT_EQ(sink.bytes(), "\x1b[2Jあ");
}

}  // namespace
}  // namespace terminal
