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

// A parameter's value, 0 for an empty one (which means 0), or -1 when it has
// too many digits to be any attribute.
inline int sgr_value(std::string_view param) {
  const std::size_t first = param.find_first_not_of('0');
  if (first == std::string_view::npos) return 0;
  param.remove_prefix(first);
  if (param.size() > 3) return -1;
  int value = 0;
  for (const char c : param) value = value * 10 + (c - '0');
  return value;
}

// Calls each(attribute, extended) for each attribute of an SGR's params, in
// order: a parameter alone (empty ones included), or, with extended true, an
// extended colour whole: 38 (characters), 48 (background) or 58 (underline),
// then 5 and an index or 2 and red, green and blue. The numbers of an
// extended colour mean nothing on their own (the 0 in 38;5;0 is black, not a
// reset); one cut short at the end takes what there is.
template <typename Each>
void for_each_attribute(std::string_view params, Each each) {
  std::size_t start = 0;
  // The end of the parameter that begins at from.
  auto end_of = [&](std::size_t from) {
    const std::size_t end = params.find(';', from);
    return end == std::string_view::npos ? params.size() : end;
  };
  for (;;) {
    std::size_t end = end_of(start);
    bool extended = false;
    const int value = sgr_value(params.substr(start, end - start));
    if ((value == 38 || value == 48 || value == 58) && end < params.size()) {
      const std::size_t kind_end = end_of(end + 1);
      const int kind = sgr_value(params.substr(end + 1, kind_end - end - 1));
      if (kind == 5 || kind == 2) {
        extended = true;
        end = kind_end;
        for (int more = kind == 5 ? 1 : 3; more > 0 && end < params.size(); --more) end = end_of(end + 1);
      }
    }
    each(params.substr(start, end - start), extended);
    if (end >= params.size()) return;
    start = end + 1;
  }
}

}  // namespace terminal
