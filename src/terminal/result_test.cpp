#include "terminal/result.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace terminal {
namespace {

TEST(ResultsLineTest, TellsTheHeaderAResultAndWhatIsNeither) {
  using enum ResultsLine;
  struct Case {
    std::string line;
    ResultsLine kind;
  } cases[] = {
      {"date,hypertrophy,cancer,hypertrophy_index,cancer_index", header},
      {"2026-12-20T14:05:09+09:00,8,6,73.0,67.0", result},
      {"2026-12-20T14:05:09-03:30,0,0,0.0,0.0", result},
      {"2026-12-20T14:05:09+00:00,11,9,100.0,100.0", result},
      {"2026-12-20T14:05:09+09:00,5,5,46.25,56.0", result},  // any figure the verdict could show
      // The date: its shape, its ranges and its offset with the colon.
      {"2026-12-20T14:05:09+0900,8,6,73.0,67.0", not_result},
      {"2026-12-20T14:05:09Z,8,6,73.0,67.0", not_result},
      {"2026-12-20 14:05:09+09:00,8,6,73.0,67.0", not_result},
      {"2026-13-20T14:05:09+09:00,8,6,73.0,67.0", not_result},
      {"2026-12-20T24:05:09+09:00,8,6,73.0,67.0", not_result},
      {"2026-12-2xT14:05:09+09:00,8,6,73.0,67.0", not_result},
      {"2026-00-20T14:05:09+09:00,8,6,73.0,67.0", not_result},
      {"2026-12-00T14:05:09+09:00,8,6,73.0,67.0", not_result},
      {"2026-12-20T14:60:09+09:00,8,6,73.0,67.0", not_result},
      {"2026-12-20T14:05:61+09:00,8,6,73.0,67.0", not_result},
      {"2026-12-20T23:59:60+09:00,8,6,73.0,67.0", result},  // a leap second, as a right/ zone gives it
      {"2026-12-20T14:05:09+24:00,8,6,73.0,67.0", not_result},
      {"2026-12-20T14:05:09+09:60,8,6,73.0,67.0", not_result},
      {"2026-12-20T14:05:09+09.00,8,6,73.0,67.0", not_result},
      {"2026-12-20T14:05:09 09:00,8,6,73.0,67.0", not_result},
      // The figures only in the verdict's own forms.
      {"2026-12-20T14:05:09+09:00,08,6,73.0,67.0", not_result},
      {"2026-12-20T14:05:09+09:00,-1,6,73.0,67.0", not_result},
      {"2026-12-20T14:05:09+09:00,+8,6,73.0,67.0", not_result},
      {"2026-12-20T14:05:09+09:00,8,6,73,67.0", not_result},
      {"2026-12-20T14:05:09+09:00,8,6,73.00,67.0", not_result},
      {"2026-12-20T14:05:09+09:00,8,6,073.0,67.0", not_result},
      {"2026-12-20T14:05:09+09:00,8,6,07.0,67.0", not_result},
      {"2026-12-20T14:05:09+09:00,8,6,73.123456789,67.0", not_result},
      {"2026-12-20T14:05:09+09:00,8,6,7.3e1,67.0", not_result},
      {"2026-12-20T14:05:09+09:00,8,6,100.5,67.0", not_result},
      {"2026-12-20T14:05:09+09:00,8,6,-0.0,67.0", not_result},
      {"2026-12-20T14:05:09+09:00,8,6, 73.0,67.0", not_result},
      // Only what a verdict can give: the scores up to 11 and 9, the indexes
      // up to 100.0.
      {"2026-12-20T14:05:09+09:00,12,6,73.0,67.0", not_result},
      {"2026-12-20T14:05:09+09:00,8,10,73.0,67.0", not_result},
      {"2026-12-20T14:05:09+09:00,99,6,73.0,67.0", not_result},
      {"2026-12-20T14:05:09+09:00,8,6,73.0,100.5", not_result},
      {"2026-12-20T14:05:09+09:00,8,6,101.0,67.0", not_result},
      {"2026-12-20T14:05:09+09:00,8,4294967297,73.0,67.0", not_result},  // past 32 bits
      // Too few or too many fields, or a header that is not quite it.
      {"2026-12-20T14:05:09+09:00,8,6,73.0", not_result},
      {"2026-12-20T14:05:09+09:00,8,6,73.0,67.0,", not_result},
      {"2026-12-20T14:05:09+09:00,8,6,73.0,67.0\r", not_text},
      {"Date,Hypertrophy,Cancer,Hypertrophy_index,Cancer_index", not_result},
      {"date,hypertrophy,cancer,hypertrophy_index,cancer_index,note", not_result},
      {"", not_result},
      {"name,email", not_result},
      {"日付,肥大,癌", not_result},
      // Garbage: bytes that are not UTF-8, and controls.
      {"\x82\xa0\x82\xa2", not_text},              // Shift-JIS
      {"2026-12-20T14:05:09+09:00,8,6,73.0,\xff", not_text},
      {"\xc0\xaf", not_text},                      // an overlong '/'
      {"\xe0\x80\xaf", not_text},                  // the same in three bytes
      {"\xf0\x80\x80\xaf", not_text},              // and in four
      {"\xed\xa0\x80", not_text},                  // a surrogate
      {"\xe6\x97", not_text},                      // cut short
      {std::string("a\0b", 3), not_text},
      {"\x1b[2J", not_text},
      {"\x1f", not_text},  // the last C0 control
      {"2026-12-20T14:05:09+09:00,8,6,73.0,67.0\x7f", not_text},  // DEL
      // C1 controls as UTF-8, the first and the last, and the character
      // after them, which is text.
      {"\xc2\x80", not_text},
      {"\xc2\x9b" "2J", not_text},
      {"\xc2\x9f", not_text},
      {"\xc2\xa0", not_result},
      // Past U+10FFFF, as a four-byte form and with a lead byte of its own.
      {"\xf4\x90\x80\x80", not_text},
      {"\xf5\x80\x80\x80", not_text},
      {"\xf4\x8f\xbf\xbf", not_result},  // U+10FFFF itself
      // A line is judged by what it holds up to 1024 bytes, and is garbage
      // past them.
      {std::string(1024, '7'), not_result},
      {std::string(1025, '7'), not_text},
      {"2026-12-20T14:05:09+09:00,8,6,73.0,67.0" + std::string(1024 - 40, ' '), not_result},
  };
  for (const Case& c : cases) EXPECT_EQ(classify_results_line(c.line), c.kind) << c.line;
  // A line is judged on its own bytes, never on what lies after it: here the
  // byte that would finish its last character.
  const std::string joined = "\xe6\x97\x80";
  EXPECT_EQ(classify_results_line(std::string_view(joined).substr(0, 2)), not_text);
}

TEST(ResultsLineTest, EveryResultTheVerdictCanShowReadsBackAsAResult) {
  for (int h = 0; h <= 11; ++h)
    for (double index : {0.0, 46.0, 56.0, 73.0, 100.0, 9.1 * 5}) {
      const std::string line = "2026-01-02T03:04:05+09:00," + result_fields({h, 9 - h % 10, index, 100.0 - index});
      EXPECT_EQ(classify_results_line(line), ResultsLine::result) << line;
    }
}

}  // namespace
}  // namespace terminal
