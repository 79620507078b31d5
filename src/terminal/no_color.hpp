// Leaves the colours out of the stream for users who set NO_COLOR, keeping
// every other display attribute (underline, blink, reset) as it was.
#pragma once

#include <string>
#include <string_view>

#include "terminal/console.hpp"

namespace terminal {

// Rewrites each SGR sequence (ESC [ params m) without the colour numbers 30 to
// 37 and 40 to 47. An SGR made only of colours is left out whole: written as
// ESC [ m it would reset the underline and blink instead. Everything else,
// other control sequences included, passes unchanged. A sequence split across
// writes waits for its end; the rest of each write goes on at once.
class NoColorOutput : public Output {
 public:
  explicit NoColorOutput(Output& next) : next_(next) {}
  void write(std::string_view bytes) override;

 private:
  void finish_sequence();

  Output& next_;
  std::string sequence_;  // from its ESC, while it is unfinished
  std::string buffer_;
};

}  // namespace terminal
