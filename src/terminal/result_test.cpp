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
      {"2016-12-31T08:59:60+09:00,8,6,73.0,67.0", result},  // the same second in Tokyo
      {"2026-12-20T14:05:60+09:00,8,6,73.0,67.0", result},  // taken at any minute
      {"2026-12-20T14:05:09+09:00junk,8,6,73.0,67.0", not_result},  // a date with more after it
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
      {"\xe6\x97" "A", not_text},                  // a third byte that does not continue
      {"\xe6\x97\x1b", not_text},
      {"\xf0\x9f\x98" "A", not_text},              // nor a fourth
      {"\xf0\x9f" "A" "\x80", not_text},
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

// Only dates and times a calendar has, at each edge of its months, its leap
// years, its hours and its minutes.
TEST(ResultsLineTest, TakesOnlyDatesTheCalendarHas) {
  struct Case {
    const char* date;
    bool exists;
  } cases[] = {
      {"2026-01-31T12:00:00", true},  {"2026-01-32T12:00:00", false}, {"2026-03-31T12:00:00", true},
      {"2026-04-30T12:00:00", true},  {"2026-04-31T12:00:00", false}, {"2026-06-31T12:00:00", false},
      {"2026-09-31T12:00:00", false}, {"2026-11-31T12:00:00", false}, {"2026-12-31T12:00:00", true},
      {"2026-02-28T12:00:00", true},  {"2026-02-29T12:00:00", false}, {"2026-02-31T12:00:00", false},
      {"2024-02-29T12:00:00", true},  {"2024-02-30T12:00:00", false}, {"2000-02-29T12:00:00", true},
      {"1900-02-29T12:00:00", false}, {"2100-02-29T12:00:00", false}, {"2400-02-29T12:00:00", true},
      {"2026-07-31T00:00:00", true},  {"2026-08-31T23:59:59", true},  {"2026-10-31T24:00:00", false},
      {"2026-05-31T23:60:00", false}, {"2026-05-01T00:00:60", true},  {"2026-05-01T00:00:61", false},
  };
  for (const Case& c : cases) {
    const std::string line = std::string(c.date) + "+09:00,8,6,73.0,67.0";
    EXPECT_EQ(classify_results_line(line), c.exists ? ResultsLine::result : ResultsLine::not_result) << line;
  }
}

// What a spreadsheet gives back: each spelling and the one the program
// writes, or null where it is still not a result.
TEST(ResultsLineTest, ReadsALineAsASpreadsheetSavesItAgain) {
  using enum ResultsLine;
  const std::string written = "2026-12-20T14:05:09+09:00,8,6,73.0,67.0";
  struct Case {
    std::string line;
    LineAt at;
    ResultsLine kind;
    std::string result;
  } cases[] = {
      {written, {}, result, written},
      {written + "\r", {}, result, written},
      {"2026-12-20T14:05:09+09:00,8,6,73,67", {}, result, written},
      {"2026-12-20T14:05:09+09:00,8,6,73,67.0\r", {}, result, written},
      {"2026-12-20T14:05:09+09:00,11,9,100,100", {}, result, "2026-12-20T14:05:09+09:00,11,9,100.0,100.0"},
      {"2026-12-20T14:05:09+09:00,0,0,0,0", {}, result, "2026-12-20T14:05:09+09:00,0,0,0.0,0.0"},
      {"2026-12-20T14:05:09+09:00,3,2,27.27272727,22.2", {}, result, "2026-12-20T14:05:09+09:00,3,2,27.27272727,22.2"},
      {"\xEF\xBB\xBF" + written, {.first = true}, result, written},
      {"\xEF\xBB\xBF" "date,hypertrophy,cancer,hypertrophy_index,cancer_index\r", {.first = true}, header, ""},
      {"date,hypertrophy,cancer,hypertrophy_index,cancer_index\r", {}, header, ""},
      // A blank last line is nothing; a blank line before others, or the
      // only line, is not a result.
      {"", {.last = true}, blank, ""},
      {"\r", {.last = true}, blank, ""},
      {"", {}, not_result, ""},
      {"", {.first = true, .last = true}, not_result, ""},
      // Nothing else is widened: other figures, quotes, separators, headers,
      // a mark but before the first line, a second "\r".
      {"2026-12-20T14:05:09+09:00,8,6,73.00,67.0", {}, not_result, ""},
      {"2026-12-20T14:05:09+09:00,8,6,073,67", {}, not_result, ""},
      {"2026-12-20T14:05:09+09:00,8,6,101,67", {}, not_result, ""},
      {"2026-12-20T14:05:09+09:00,12,6,73,67", {}, not_result, ""},
      {"2026-12-20T14:05:09+09:00,8,6,-0,67", {}, not_result, ""},
      {"2026-12-20T14:05:09+09:00,8.0,6,73.0,67.0", {}, not_result, ""},
      {"\"2026-12-20T14:05:09+09:00\",8,6,73.0,67.0", {}, not_result, ""},
      {"2026-12-20T14:05:09+09:00,8,6,\"73\",67", {}, not_result, ""},
      {"2026-12-20T14:05:09+09:00;8;6;73;67", {}, not_result, ""},
      {"2026-12-20T14:05:09+09:00\t8\t6\t73\t67", {}, not_result, ""},
      {"2026-02-31T14:05:09+09:00,8,6,73,67", {}, not_result, ""},
      {"\"date\",\"hypertrophy\",\"cancer\",\"hypertrophy_index\",\"cancer_index\"", {.first = true}, not_result, ""},
      {"Date,Hypertrophy,Cancer,Hypertrophy_index,Cancer_index\r", {.first = true}, not_result, ""},
      {"\xEF\xBB\xBF" + written, {}, not_result, ""},
      {written + "\r\r", {}, not_text, ""},
      {"2026-12-20T14:05:09+09:00,8,6,73\r,67", {}, not_text, ""},
  };
  for (const Case& c : cases) {
    const ReadLine read = read_results_line(c.line, c.at);
    EXPECT_EQ(read.kind, c.kind) << c.line;
    EXPECT_EQ(read.result, c.result) << c.line;
  }
  // The length is the line's own, its "\r" not counted.
  EXPECT_FALSE(read_results_line(std::string(1024, '7') + "\r", {}).too_long);
  EXPECT_TRUE(read_results_line(std::string(1025, '7') + "\r", {}).too_long);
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
