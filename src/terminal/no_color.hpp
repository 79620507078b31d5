// Leaves the colours out of the stream for users who set NO_COLOR, keeping
// every other display attribute (underline, blink, reset) as it was.
#pragma once

#include <string>
#include <string_view>

#include "terminal/sgr_filter.hpp"

namespace terminal {

// Rewrites each SGR sequence without the colour numbers 30 to 37 and 40 to
// 47. An SGR made only of colours is left out whole: written as ESC [ m it
// would reset the underline and blink instead.
class NoColorOutput : public SgrFilter {
 public:
  explicit NoColorOutput(Output& next) : SgrFilter(next) {}

 private:
  void rewrite(std::string_view params, std::string& out) const override;
};

}  // namespace terminal
