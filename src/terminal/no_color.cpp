/*
 * Rebuilds each SGR parameter list from the numbers that are not colours, and writes nothing when
 * none are left.
 */
#include "terminal/no_color.hpp"

namespace terminal {

namespace {

bool is_colour(std::string_view param) {
  const int value = sgr_value(param);
  return (value >= 30 && value <= 37) || (value >= 40 && value <= 47);
}

}  // namespace

void NoColorOutput::rewrite(std::string_view params, std::string& out) const {
  if (params.empty()) {
    out += "\x1b[m";  // a reset
    return;
  }
  std::string kept;
  // Kept apart from kept.empty(), since an empty parameter counts: ";31" leaves kept empty but
  // must still give ESC [ m.
  bool any = false;
  for_each_attribute(params, [&](std::string_view param, bool extended) {
    if (extended || is_colour(param)) return;
    if (any) kept += ';';
    kept += param;
    any = true;
  });
  if (!any) return;
  out += "\x1b[";
  out += kept;
  out += 'm';
}

}  // namespace terminal
