// Key scripts for a consultation, as a user types them from the main menu.
#pragma once

#include <string>
#include <string_view>

namespace testing_support {

// Questions 1, 3, ..., 19 and 20 weigh hypertrophy (11), the even ones up to
// 18 cancer (9).
inline bool weighs_hypertrophy(int question) { return question % 2 == 1 || question == 20; }

// Main menu 2, diagnosis menu a, then one answer per question ("0" or "1", or
// any wrong key), with the Return for the next-question prompt before each
// answer but the first.
inline std::string consultation_keys(std::string_view answers) {
  std::string keys = "2a";
  for (std::size_t i = 0; i < answers.size(); ++i) {
    if (i > 0) keys += '\r';
    keys += answers[i];
  }
  return keys;
}

// The twenty answers with the first hypertrophy_yes questions of that side
// and the first cancer_yes of the other answered "1", all others "0".
inline std::string answers_for(int hypertrophy_yes, int cancer_yes) {
  std::string a(20, '0');
  for (int n = 1; n <= 20; ++n) {
    int& left = weighs_hypertrophy(n) ? hypertrophy_yes : cancer_yes;
    if (left > 0) {
      a[static_cast<std::size_t>(n - 1)] = '1';
      --left;
    }
  }
  return a;
}

}  // namespace testing_support
