#include "terminal/own_colours.hpp"

namespace terminal {

namespace {

constexpr std::string_view kWhite = "37";
constexpr std::string_view kBlack = "40";

// The parameter's value, or -1 when it has too many digits to be one of ours.
int value_of(std::string_view param) {
  const std::size_t first = param.find_first_not_of('0');
  if (first == std::string_view::npos) return 0;  // empty or 0
  param.remove_prefix(first);
  if (param.size() > 3) return -1;
  int value = 0;
  for (const char c : param) value = value * 10 + (c - '0');
  return value;
}

}  // namespace

void OwnColoursOutput::write(std::string_view bytes) {
  if (!begun_) {
    begun_ = true;
    SgrFilter::write("\x1b[0m");
  }
  SgrFilter::write(bytes);
}

void OwnColoursOutput::rewrite(std::string_view params, std::string& out) const {
  out += "\x1b[";
  bool first = true;
  auto add = [&](std::string_view p) {
    if (!first) out += ';';
    out += p;
    first = false;
  };
  for_each_parameter(params, [&](std::string_view param) {
    switch (value_of(param)) {
      case 0:
        add("0");
        add(kWhite);
        add(kBlack);
        break;
      case 39: add(kWhite); break;
      case 49: add(kBlack); break;
      default: add(param); break;
    }
  });
  out += 'm';
}

}  // namespace terminal
