// The palette indices an emulated terminal reports for the program's colours
// (SGR 30-37 and 40-47), and -1 for the terminal's own default.
#pragma once

#include <string_view>

namespace testing_support::colours {

inline constexpr int kBlack = 0, kRed = 1, kGreen = 2, kYellow = 3, kBlue = 4, kCyan = 6, kWhite = 7, kDefault = -1;

// How the program's default attribute reaches a terminal: a reset with its
// own white on black.
inline constexpr std::string_view kOwnPen = "\x1b[0;37;40m";

}  // namespace testing_support::colours
