// Expected console bytes, spelled out independently of the code under test.
#pragma once

#include <string>

namespace testing_support {

// An attribute setting followed by a cursor position.
inline std::string at_bytes(const std::string& sgr, int row, int col) {
  return "\x1b[" + sgr + "m\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
}

// A star frame: top edge, right edge downwards, left edge downwards, bottom.
inline std::string frame_bytes(const std::string& sgr, int row, int col, int h, int w) {
  const std::string star = "\x81\x99", hp = "\x86\xa2", vp = "\x86\xa4", dl = "\x1b[B\x1b[2D";
  std::string s = at_bytes(sgr, row, col) + star;
  for (int i = 0; i < w - 2; ++i) s += hp;
  s += star + dl;
  for (int i = 0; i < h - 2; ++i) s += vp + dl;
  s += "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(col) + "H";
  for (int i = 0; i < h - 2; ++i) s += vp + dl;
  s += star;
  for (int i = 0; i < w - 2; ++i) s += hp;
  return s + star;
}

}  // namespace testing_support
