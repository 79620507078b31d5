// The console operations every screen draws and reads through: control
// sequences, bytes, terms, single keys, the answer counters and the halt.
//
// A Console writes to an Output, reads from an Input and waits on a Pause;
// each platform backend (src/platform/) wires those to its own terminal, tests
// to memory.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace terminal {

// A Shift-JIS byte string.
using SjisText = std::string_view;

// 1-based, as sent in the cursor-position sequence.
struct ScreenPos {
  int row;
  int column;
};

// One SGR number or a short list of them; no implicit reset is ever added.
class DisplayAttr {
 public:
  constexpr DisplayAttr(int sgr) : params_{sgr, 0}, count_(1) {}  // NOLINT: an int is an attribute
  constexpr DisplayAttr(std::initializer_list<int> list) : params_{}, count_(0) {
    for (int p : list)
      if (count_ < params_.size()) params_[count_++] = p;
  }
  constexpr const int* begin() const { return params_.data(); }
  constexpr const int* end() const { return params_.data() + count_; }

 private:
  std::array<int, 2> params_;
  std::size_t count_;
};

// A symbolic constant written by its characters, unquoted.
struct Name {
  std::string_view chars;
};

// Where the bytes go. write() has handed every byte on when it returns.
class Output {
 public:
  virtual ~Output() = default;
  virtual void write(std::string_view bytes) = 0;
};

// A key a screen takes where it reads, with what the key means there: the
// screen states it once, and a platform that shows keys (the page's key pad)
// offers exactly these.
struct KeyOffer {
  unsigned char key;
  SjisText label;
};
using KeyOffers = std::span<const KeyOffer>;

// Where the keys come from: one byte per call, in the order typed;
// nullopt once the input has ended (or failed).
class Input {
 public:
  virtual ~Input() = default;
  virtual std::optional<unsigned char> read_byte() = 0;
  // Told before each read which keys the screen takes; any other key is still
  // read and handled by the screen as it always is. Most inputs ignore it.
  virtual void offer(KeyOffers) {}
};

// The typewriter pause after each typed pair.
class Pause {
 public:
  virtual ~Pause() = default;
  virtual void pause_ticks(int count) = 0;
};

// Where nobody watches the typing (a pipe, a file) there is nothing to wait for.
class NoPause : public Pause {
 public:
  void pause_ticks(int) override {}
};

// Thrown by Console::halt: unwinds whatever screen is running back to the loop
// that started it, which ends the run with this status.
struct Halt {
  int status;
};

class ResultSink;
struct Result;

struct ConsoleOptions {
  // Real terminals leave the cursor where it is on ED 2; a file or pipe gets
  // exactly ED 2.
  bool home_after_clear = false;
  // Where a verdict's result goes (terminal/result.hpp); none keeps nothing.
  ResultSink* results = nullptr;
};

class Console {
 public:
  static constexpr int kCounters = 32;
  static constexpr int kInterrupt = 3;  // Ctrl-C as a byte
  static constexpr int kReturn = 13;    // what every platform delivers for Return

  Console(Output& out, Input& in, Pause& pause, ConsoleOptions options = {});

  void clear_screen();
  void move_cursor(int row, int column);
  void cursor_down(int n);
  void cursor_left(int n);
  void set_attribute(const DisplayAttr& attr);
  void put_byte(int code);
  void new_line();
  void beep();
  void write_term(SjisText text);
  void write_term(int value);
  void write_term(double value);
  void write_term(Name name);

  // One key each; byte 3 or the end of input halts with status 0. The offers
  // go to the input first (see Input::offer).
  int read_key_echo(KeyOffers offers = {});
  int read_key_silent(KeyOffers offers = {});

  // Indices outside 0..31 are rejected: set does nothing and returns false,
  // read returns 0.
  bool set_counter(int index, std::int32_t value);
  std::int32_t read_counter(int index) const;

  void pause_ticks(int count);
  [[noreturn]] void halt(int status);

  // Hands a verdict's result to the platform's sink, if it has one; writes
  // nothing.
  void keep_result(const Result& result);
  // Tells the sink, if any, that a consultation has its first answer.
  void answering();

 private:
  int read_key(KeyOffers offers);

  Output& out_;
  Input& in_;
  Pause& pause_;
  ConsoleOptions options_;
  std::array<std::int32_t, kCounters> counters_{};
};

// Runs body until it halts the console and returns the halt's status (0 if
// body returns).
int run_until_halt(Console& console, const std::function<void(Console&)>& body);

// Text forms, shared with anything that needs the same formatting.
std::string format_integer(long value);
std::string format_float(double value);

}  // namespace terminal
