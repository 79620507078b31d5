// A verdict's result, for a platform that keeps results: the two scores and
// the two indexes, as the verdict screen shows them. The verdict states it
// once; the platform adds the date and decides where (and whether) it goes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace terminal {

struct Result {
  int hypertrophy = 0;  // the scores shown beside ＝
  int cancer = 0;
  double hypertrophy_index = 0.0;  // the per cent figures in the panel
  double cancer_index = 0.0;
};

// Told of every verdict as it is shown. Platforms that keep nothing have none.
class ResultSink {
 public:
  virtual ~ResultSink() = default;
  virtual void keep(const Result& result) = 0;
  // A consultation has its first answer: until its verdict is shown (keep) or
  // the run ends, answers are given that only the verdict will show.
  virtual void answering() {}
};

// The kept results' format, the same in every edition: this header, then one
// line per result, "date,hypertrophy,cancer,hypertrophy_index,cancer_index".
inline constexpr std::string_view kResultsHeader = "date,hypertrophy,cancer,hypertrophy_index,cancer_index";

// The four figures after the date, in the screen's own text forms
// ("8,6,73.0,67.0").
std::string result_fields(const Result& result);

// The highest scores a verdict can give, one point a question at most. A
// results line is checked against these ranges rather than against the
// weights, so files stay readable should the weights ever change.
inline constexpr int kHighestHypertrophy = 11;
inline constexpr int kHighestCancer = 9;
// And the lowest, either score's: a score is its counter less the counter's
// least, and a results line writes it without a sign.
inline constexpr int kLowestScore = 0;

// The longest line a results file may hold, its end of line not counted; a
// result takes under 50 bytes.
inline constexpr std::size_t kLongestResultsLine = 1024;

// What a line of a results file holds, its "\n" taken off. A result is the
// local date and time with its offset ("2026-12-20T14:05:09+09:00"), a date
// and time the calendar has (a second of 60 is taken at any minute), then the
// four figures exactly as result_fields writes some result within the ranges
// (the scores up to the highest, the indexes up to 100.0). The values are
// handed to the page as they are: keep them.
enum class ResultsLine {
  header = 0,
  result = 1,
  // Longer than kLongestResultsLine, not UTF-8, or with a control character
  // other than tab (C0, DEL or C1, a "\r" too): garbage.
  not_text = 2,
  not_result = 3,  // text, but neither the header nor a result
  blank = 4,       // only from read_results_line: a blank last line, which is nothing
};
ResultsLine classify_results_line(std::string_view line);

// Where a line stands in its file.
struct LineAt {
  bool first = false;
  bool last = false;  // nothing follows it, or only its end of line
};

// A line of a results file as it reads, a file saved again by a spreadsheet
// too: a byte order mark before the first line and a "\r" before the "\n"
// are no part of the line, an index written without its ".0" ("73") is the
// same index, and a blank last line (the file ends "\n\n") is nothing.
// Nothing else is read that classify_results_line does not take.
struct ReadLine {
  ResultsLine kind = ResultsLine::not_result;
  bool too_long = false;  // longer than kLongestResultsLine, its "\r" not counted
  std::string result;     // a result in the one spelling the program writes
};
ReadLine read_results_line(std::string_view line, LineAt at);

}  // namespace terminal
