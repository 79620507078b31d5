#include "terminal/sgr_filter.hpp"

namespace terminal {

namespace {

constexpr char kEsc = '\x1b';
// Far longer than any sequence the screens send; a longer one is not ours to
// rewrite and goes on as it came.
constexpr std::size_t kLongestSequence = 64;

}  // namespace

void SgrFilter::finish_sequence() {
  // sequence_ is ESC [ params final.
  const std::string_view params = std::string_view(sequence_).substr(2, sequence_.size() - 3);
  if (sequence_.back() == 'm' && params.find_first_not_of("0123456789;") == std::string_view::npos) {
    rewrite(params, buffer_);
  } else {
    buffer_ += sequence_;
  }
  sequence_.clear();
}

void SgrFilter::write(std::string_view bytes) {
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
