// The common part of the filters that change display attribute settings on
// their way to a terminal (no colours, the program's own colours).
#pragma once

#include <string>
#include <string_view>

#include "terminal/console.hpp"

namespace terminal {

// Hands each SGR sequence (ESC [ params m, the params only digits and ';') to
// rewrite() and passes everything else, other control sequences included,
// unchanged. A sequence split across writes waits for its end; the rest of
// each write goes on at once.
class SgrFilter : public Output {
 public:
  void write(std::string_view bytes) override;

 protected:
  explicit SgrFilter(Output& next) : next_(next) {}
  // Appends to out what stands in the stream for ESC [ params m: the
  // sequence changed, or nothing to leave it out.
  virtual void rewrite(std::string_view params, std::string& out) const = 0;

 private:
  void finish_sequence();

  Output& next_;
  std::string sequence_;  // from its ESC, while it is unfinished
  std::string buffer_;
};

// Calls each(param) for each parameter of an SGR's params, empty ones
// included (an empty parameter means 0).
template <typename Each>
void for_each_parameter(std::string_view params, Each each) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = params.find(';', start);
    each(params.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return;
    start = end + 1;
  }
}

}  // namespace terminal
