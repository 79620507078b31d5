#include "terminal/no_color.hpp"

namespace terminal {

namespace {

constexpr char kEsc = '\x1b';
// Far longer than any sequence the screens send; a longer one is not ours to
// rewrite and goes on as it came.
constexpr std::size_t kLongestSequence = 64;

bool is_colour(std::string_view param) {
  const std::size_t first = param.find_first_not_of('0');
  if (first == std::string_view::npos) return false;  // empty or 0: a reset
  param.remove_prefix(first);
  if (param.size() != 2) return false;
  const int value = (param[0] - '0') * 10 + (param[1] - '0');
  return (value >= 30 && value <= 37) || (value >= 40 && value <= 47);
}

}  // namespace

void NoColorOutput::finish_sequence() {
  // sequence_ is ESC [ params final.
  const std::string_view params = std::string_view(sequence_).substr(2, sequence_.size() - 3);
  const bool plain_sgr = sequence_.back() == 'm' && !params.empty() &&
                         params.find_first_not_of("0123456789;") == std::string_view::npos;
  if (!plain_sgr) {
    buffer_ += sequence_;
    sequence_.clear();
    return;
  }
  std::string kept;
  bool any = false;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = params.find(';', start);
    const std::string_view param = params.substr(start, end == std::string_view::npos ? end : end - start);
    if (!is_colour(param)) {
      if (any) kept += ';';
      kept += param;
      any = true;
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  if (any) {
    buffer_ += "\x1b[";
    buffer_ += kept;
    buffer_ += 'm';
  }
  sequence_.clear();
}

void NoColorOutput::write(std::string_view bytes) {
  buffer_.clear();
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (!sequence_.empty()) {
      if (sequence_.size() == 1 ? c == '[' : (b >= 0x20 && b <= 0x3F && sequence_.size() < kLongestSequence)) {
        sequence_ += c;  // the introducer, a parameter or an intermediate byte
        continue;
      }
      if (sequence_.size() > 1 && b >= 0x40 && b <= 0x7E) {
        sequence_ += c;
        finish_sequence();
        continue;
      }
      // Not a control sequence after all: it goes on as it came.
      buffer_ += sequence_;
      sequence_.clear();
    }
    if (c == kEsc) {
      sequence_ = c;
    } else {
      buffer_ += c;
    }
  }
  if (!buffer_.empty()) next_.write(buffer_);
}

}  // namespace terminal
