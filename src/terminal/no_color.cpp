#include "terminal/no_color.hpp"

namespace terminal {

namespace {

bool is_colour(std::string_view param) {
  const std::size_t first = param.find_first_not_of('0');
  if (first == std::string_view::npos) return false;  // empty or 0: a reset
  param.remove_prefix(first);
  if (param.size() != 2) return false;
  const int value = (param[0] - '0') * 10 + (param[1] - '0');
  return (value >= 30 && value <= 37) || (value >= 40 && value <= 47);
}

}  // namespace

void NoColorOutput::rewrite(std::string_view params, std::string& out) const {
  if (params.empty()) {
    out += "\x1b[m";  // a reset
    return;
  }
  std::string kept;
  bool any = false;
  for_each_parameter(params, [&](std::string_view param) {
    if (is_colour(param)) return;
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
