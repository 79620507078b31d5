// In-memory ends for a Console: the doubles tests and the fuzzers drive it with.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "terminal/console.hpp"

namespace terminal {

// Collects every byte written, and how many write calls delivered them.
class MemoryOutput : public Output {
 public:
  void write(std::string_view bytes) override {
    bytes_ += bytes;
    ++writes_;
  }
  const std::string& bytes() const { return bytes_; }
  std::size_t writes() const { return writes_; }
  void clear() { bytes_.clear(); }

 private:
  std::string bytes_;
  std::size_t writes_ = 0;
};

// Hands out a fixed key script byte by byte, then reports the end of input.
class ScriptInput : public Input {
 public:
  explicit ScriptInput(std::string_view keys) : keys_(keys) {}
  std::optional<unsigned char> read_byte() override {
    if (next_ >= keys_.size()) return std::nullopt;
    return static_cast<unsigned char>(keys_[next_++]);
  }
  std::size_t consumed() const { return next_; }

 private:
  std::string keys_;
  std::size_t next_ = 0;
};

// Takes no time; counts the pauses and can mark them in an output, so a test
// sees where each pause fell in the byte stream.
class CountingPause : public Pause {
 public:
  CountingPause() = default;
  explicit CountingPause(MemoryOutput* mark_into, std::string_view mark = "|")
      : mark_into_(mark_into), mark_(mark) {}
  void pause_ticks(int count) override {
    ++pauses_;
    last_count_ = count;
    total_ticks_ += count;
    if (mark_into_ != nullptr) mark_into_->write(mark_);
  }
  int pauses() const { return pauses_; }
  int last_count() const { return last_count_; }
  long long total_ticks() const { return total_ticks_; }

 private:
  MemoryOutput* mark_into_ = nullptr;
  std::string mark_;
  int pauses_ = 0;
  int last_count_ = 0;
  long long total_ticks_ = 0;
};

// A console over memory: a key script in, bytes out, each pause marked "|"
// in the bytes.
struct MemoryConsole {
  explicit MemoryConsole(std::string_view keys = "") : in(keys) {}
  MemoryOutput out;
  ScriptInput in;
  CountingPause pause{&out};
  Console console{out, in, pause};
};

}  // namespace terminal
