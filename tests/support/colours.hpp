// The palette indices an emulated terminal reports for the program's colours
// (SGR 30-37 and 40-47), and -1 for the terminal's own default.
#pragma once

namespace testing_support::colours {

inline constexpr int kRed = 1, kGreen = 2, kYellow = 3, kBlue = 4, kCyan = 6, kWhite = 7, kDefault = -1;

}  // namespace testing_support::colours
