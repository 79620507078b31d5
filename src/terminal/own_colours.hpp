// Draws the screens in the program's own colours on any terminal: its default
// attribute is white characters on black, as on the console the dialogue was
// written for, so a terminal with a light background shows the same screens
// as a dark one.
#pragma once

#include <string>
#include <string_view>

#include "terminal/sgr_filter.hpp"

namespace terminal {

// Every reset (0, or an empty parameter) gains white on black (37, 40), and
// the terminal's default colours (39, 49) become those two. The first bytes
// are preceded by that pen, so even the first clear is black. The terminal's
// own colours come back only with a reset that does not pass here, as every
// ending writes.
class OwnColoursOutput : public SgrFilter {
 public:
  explicit OwnColoursOutput(Output& next) : SgrFilter(next) {}
  void write(std::string_view bytes) override;

 private:
  void rewrite(std::string_view params, std::string& out) const override;

  bool begun_ = false;
};

}  // namespace terminal
