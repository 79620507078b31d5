// The twenty questions of a consultation, asked in ascending number: where
// each line is typed, in which colour, and which counter the answer feeds.
#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "terminal/console.hpp"
#include "texts/questions.hpp"

namespace inference {

using terminal::DisplayAttr;
using terminal::ScreenPos;
using terminal::SjisText;

// The two answer counters; the questionnaire is their only writer.
inline constexpr int HYPERTROPHY_COUNTER = 10;
inline constexpr int CANCER_COUNTER = 20;

struct QuestionLine {
  ScreenPos pos;  // where the first byte of the line goes
  SjisText text;  // trailing blanks included: they decide which byte is dropped
};

struct QuestionSpec {
  static constexpr std::size_t kMaxLines = 4;

  int number;
  std::array<QuestionLine, kMaxLines> line_slots;
  std::size_t line_count;
  DisplayAttr attribute;
  int counter;
  int amount_no;   // added on key "0"
  int amount_yes;  // added on key "1"

  constexpr std::span<const QuestionLine> lines() const { return {line_slots.data(), line_count}; }
};

namespace catalogue_detail {

constexpr QuestionSpec question(int number, int counter, std::initializer_list<QuestionLine> lines,
                                DisplayAttr attribute = 32) {
  QuestionSpec q{number, {}, 0, attribute, counter, 1, 2};
  for (const QuestionLine& l : lines) q.line_slots[q.line_count++] = l;
  return q;
}

inline constexpr int H = HYPERTROPHY_COUNTER;
inline constexpr int C = CANCER_COUNTER;

}  // namespace catalogue_detail

// Odd numbers up to 19 weigh hypertrophy, even numbers cancer, and the final
// question hypertrophy again: 11 and 9 questions, the offsets the verdict uses.
inline constexpr std::array<QuestionSpec, 20> QUESTION_CATALOGUE = [] {
  using catalogue_detail::C;
  using catalogue_detail::H;
  using catalogue_detail::question;
  namespace t = texts;
  return std::array<QuestionSpec, 20>{
      question(1, H, {{{8, 1}, t::Q01_LINE1}}),
      question(2, C, {{{8, 1}, t::Q02_LINE1}}),
      question(3, H, {{{8, 1}, t::Q03_LINE1}, {{9, 5}, t::Q03_LINE2}}),
      question(4, C, {{{8, 1}, t::Q04_LINE1}, {{9, 5}, t::Q04_LINE2}}),
      question(5, H, {{{8, 1}, t::Q05_LINE1}}),
      question(6, C, {{{8, 1}, t::Q06_LINE1}, {{9, 5}, t::Q06_LINE2}, {{10, 5}, t::Q06_LINE3}}),
      question(7, H, {{{8, 1}, t::Q07_LINE1}, {{9, 5}, t::Q07_LINE2}}),
      question(8, C, {{{8, 1}, t::Q08_LINE1}, {{9, 5}, t::Q08_LINE2}, {{10, 5}, t::Q08_LINE3}}),
      question(9, H, {{{8, 1}, t::Q09_LINE1}, {{9, 5}, t::Q09_LINE2}}),
      question(10, C, {{{8, 1}, t::Q10_LINE1}, {{9, 7}, t::Q10_LINE2}}),
      question(11, H, {{{8, 1}, t::Q11_LINE1}, {{9, 7}, t::Q11_LINE2}}),
      question(12, C, {{{8, 1}, t::Q12_LINE1}, {{9, 7}, t::Q12_LINE2}}),
      question(13, H, {{{8, 1}, t::Q13_LINE1}, {{9, 7}, t::Q13_LINE2}, {{10, 7}, t::Q13_LINE3}}),
      question(14, C, {{{8, 1}, t::Q14_LINE1}, {{9, 7}, t::Q14_LINE2}}),
      question(15, H, {{{8, 1}, t::Q15_LINE1}, {{9, 7}, t::Q15_LINE2}}),
      question(16, C, {{{8, 1}, t::Q16_LINE1}, {{9, 7}, t::Q16_LINE2}}),
      question(17, H, {{{8, 1}, t::Q17_LINE1}, {{9, 7}, t::Q17_LINE2}}),
      question(18, C, {{{8, 1}, t::Q18_LINE1}, {{9, 7}, t::Q18_LINE2}}),
      question(19, H, {{{8, 1}, t::Q19_LINE1}, {{9, 7}, t::Q19_LINE2}, {{10, 7}, t::Q19_LINE3}}),
      question(20, H,
               {{{6, 1}, t::Q20_HEADER},
                {{8, 1}, t::Q20_LINE1},
                {{9, 7}, t::Q20_LINE2},
                {{10, 7}, t::Q20_LINE3}},
               37),
  };
}();

// What a complete run leaves in a counter: at least every "0" answer on its
// side, at most every "1".
constexpr int least_on(int counter) {
  int sum = 0;
  for (const QuestionSpec& q : QUESTION_CATALOGUE)
    if (q.counter == counter) sum += q.amount_no;
  return sum;
}
constexpr int most_on(int counter) {
  int sum = 0;
  for (const QuestionSpec& q : QUESTION_CATALOGUE)
    if (q.counter == counter) sum += q.amount_yes;
  return sum;
}

}  // namespace inference
