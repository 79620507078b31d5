// The screen as the program has drawn it, kept from its own Shift-JIS stream,
// so that a terminal whose picture was lost (the job was stopped and a shell
// wrote over it, the window changed size) can be given it back whole.
//
// The model knows the small set of things the console sends: text (ASCII,
// half-width katakana, two-byte pairs), BEL, CR, LF, ED, CUP, CUD, CUB, SGR
// with 0, 4, 5, 30-37 and 40-47, and the cursor and line-wrap modes; its own
// repaint adds ECH. Anything else is passed over without effect.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "terminal/console.hpp"

namespace terminal {

class ScreenModel {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;

  // The attributes text is written with. Colours are 0 to 7, -1 the default.
  struct Pen {
    int fg = -1;
    int bg = -1;
    bool underline = false;
    bool blink = false;
    bool operator==(const Pen&) const = default;
  };

  struct Cell {
    // 0 for a cell nothing is written in, blank in the pen it was erased with
    // (terminals differ in what of the pen an erased cell shows); a byte, or
    // lead << 8 | trail for a two-column character, which covers this cell
    // and the next.
    std::uint16_t code = 0;
    bool right_half = false;  // the second column of a two-column character
    Pen pen;
    bool operator==(const Cell&) const = default;
  };

  // Stateful across calls: a sequence or a pair may come in several writes.
  void feed(std::string_view bytes);

  // Neither inside a control sequence nor between a lead and a trail byte:
  // bytes written here cannot tear anything the stream is in the middle of.
  bool at_safe_point() const { return state_ == State::kText; }

  // Shift-JIS bytes that draw this screen on any terminal: they reset it,
  // clear it, draw every cell and leave the cursor, its line-wrap state and the
  // pen as they are here. Meant for a safe point.
  std::string repaint() const;

  const Cell& cell(int row, int column) const { return cells_[index(row, column)]; }
  ScreenPos cursor() const { return {row_, column_}; }
  const Pen& pen() const { return pen_; }
  // Same drawing: cells, cursor, modes and pen (where a sequence stands is
  // not compared).
  bool operator==(const ScreenModel& other) const;

  // The code a lead byte without a trail is kept as: an unassigned pair,
  // shown like the lone lead byte (a two-column replacement mark).
  static constexpr std::uint16_t kLoneLead = 0x8540;

 private:
  enum class State { kText, kEscape, kSequence, kTrail };

  static std::size_t index(int row, int column) {
    return static_cast<std::size_t>((row - 1) * kColumns + (column - 1));
  }
  Cell& at(int row, int column) { return cells_[index(row, column)]; }

  void text_byte(unsigned char b);
  void put(std::uint16_t code, int width);
  void clear_half_of_wide(int row, int column);
  void line_feed();
  void sequence_end(unsigned char final_byte);
  void select_graphic_rendition();
  int param(std::size_t i, int fallback) const;
  void erase(int from_row, int from_column, int to_row, int to_column);

  std::array<Cell, kRows * kColumns> cells_{};
  int row_ = 1;
  int column_ = 1;
  // After a character in the last column the cursor stays there until the
  // next character, which goes to the start of the next row.
  bool wrap_pending_ = false;
  bool line_wrap_ = true;
  bool cursor_visible_ = true;
  Pen pen_;

  State state_ = State::kText;
  unsigned char lead_ = 0;
  bool private_marker_ = false;
  std::array<int, 8> params_{};
  std::size_t param_count_ = 0;
};

// An Output that keeps a ScreenModel of everything written through it and
// passes the bytes on unchanged. Catching up (a repaint, or a notice instead)
// is done only at a safe point of the stream: at once when asked there, or
// else right after the write that reaches one.
class ScreenTap : public Output {
 public:
  ScreenTap(Output& next, std::function<void()> catch_up) : next_(next), catch_up_(std::move(catch_up)) {}
  void write(std::string_view bytes) override;

  void catch_up_when_safe();
  // Writes the model's repaint past the tap.
  void repaint() { next_.write(model_.repaint()); }
  // Bytes that are not part of the drawing, such as a notice.
  Output& past_tap() { return next_; }
  const ScreenModel& model() const { return model_; }

 private:
  Output& next_;
  std::function<void()> catch_up_;
  ScreenModel model_;
  bool owed_ = false;
};

}  // namespace terminal
