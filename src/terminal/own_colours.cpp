/*
 * Puts a reset before the first bytes, then rewrites each SGR so that resets and default colours
 * give white on black.
 */
#include "terminal/own_colours.hpp"

namespace terminal {

namespace {

constexpr std::string_view kWhite = "37";
constexpr std::string_view kBlack = "40";

}  // namespace

void OwnColoursOutput::write(std::string_view bytes) {
  if (!begun_) {
    begun_ = true;
    // Sent through the filter, so it comes out as ESC [ 0;37;40 m.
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
  for_each_attribute(params, [&](std::string_view param, bool extended) {
    // The -1 passes extended colours through unchanged, so the 0 in 38;5;0 is no reset.
    switch (extended ? -1 : sgr_value(param)) {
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
