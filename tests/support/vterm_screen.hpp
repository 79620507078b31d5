// What a user would see: the program's UTF-8 output fed into an emulated
// 80x25 terminal, and small table-driven checks against its cells.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace testing_support {

// 1-based, like the cursor-position sequence.
struct Cell {
  int row;
  int column;
  bool operator==(const Cell&) const = default;
};

// How one cell looks. Colours are palette indices 0 to 7 (SGR 30-37 and
// 40-47), or -1 for the terminal's default.
struct CellLook {
  int fg = -1;
  int bg = -1;
  bool bold = false;
  bool underline = false;
  bool blink = false;
  int width = 1;  // 2 for the first cell of a wide character
  bool right_half = false;  // the second cell of a wide character
  bool erased = false;  // never written since it was cleared: no character at all
};

// What a check cares about; anything left empty is not checked.
struct Look {
  std::optional<int> fg = std::nullopt;
  std::optional<int> bg = std::nullopt;
  std::optional<bool> underline = std::nullopt;
  std::optional<bool> blink = std::nullopt;
};

class VtermScreen {
 public:
  explicit VtermScreen(int rows = 25, int columns = 80);
  ~VtermScreen();
  VtermScreen(const VtermScreen&) = delete;
  VtermScreen& operator=(const VtermScreen&) = delete;

  void feed(std::string_view utf8);

  // The characters of columns first..last of a row as UTF-8; a blank cell is
  // a space, and the right half of a wide character adds nothing.
  std::string text(int row, int first, int last) const;
  std::string row_text(int row) const { return text(row, 1, columns_); }
  CellLook look(int row, int column) const;
  Cell cursor() const;
  int bells() const { return bells_; }
  bool cursor_visible() const { return cursor_visible_; }
  // Every row, for failure messages.
  std::string dump() const;
  // Text and look of every cell, to compare two screens.
  std::string snapshot() const;

  int rows() const { return rows_; }
  int columns() const { return columns_; }

 private:
  friend struct VtermCallbacks;

  VTerm* vt_;
  VTermScreen* screen_;
  int rows_, columns_;
  int bells_ = 0;
  bool cursor_visible_ = true;
};

// Where two screens of one size first differ (a row's text, a cell's look, the
// cursor), or an empty string when they look the same. The right half of a
// wide character has no look of its own and is not compared.
std::string first_difference(const VtermScreen& a, const VtermScreen& b);

// Columns a text takes: ASCII and half-width katakana one each, anything
// else two (the program writes no ambiguous-width characters).
int columns_of(std::string_view utf8);

// One expected text: at row, from column, looking like look on every cell.
struct TextAt {
  int row;
  int column;
  std::string_view text;
  Look look = Look{};
};

// Checks each entry; a failure names the entry and shows the row.
::testing::AssertionResult shows(const VtermScreen& s, const TextAt& t);
void expect_shows(const VtermScreen& s, std::initializer_list<TextAt> table);

// Every cell of columns first..last of a row looks like look, whatever it
// shows: for attributes that carry on over texts checked elsewhere.
::testing::AssertionResult looks(const VtermScreen& s, int row, int first, int last, const Look& look);

// Columns first..last of a row are blank.
::testing::AssertionResult blank(const VtermScreen& s, int row, int first, int last);

// A star frame from the console's pieces: top-left corner, height in rows,
// width in two-column cells. Columns listed in skip_top (first, last) on the
// top row are not checked: a text written over the frame.
struct StarFrame {
  Cell top_left;
  int height;
  int width;
  Look look = {};
  std::optional<std::pair<int, int>> skip_top = std::nullopt;
};
::testing::AssertionResult shows_frame(const VtermScreen& s, const StarFrame& f);

// The colours of a run: as the screens send them (into a pipe, on the page),
// or in the program's own, as the console program draws on a terminal.
enum class Colours { as_sent, own };

// The program's whole run in memory, through the real terminal layer and
// screen loop, converted to UTF-8 as for a UTF-8 terminal.
struct MemoryRun {
  std::string utf8;
  int status = -1;
  long long pause_ticks = 0;  // the typewriter pauses asked for, in all
};
MemoryRun run_in_memory(std::string_view keys, Colours colours = Colours::as_sent);

// The screen after keys, drawn from a fresh terminal.
void show_run(VtermScreen& s, std::string_view keys, Colours colours = Colours::as_sent);

// The screen as it stood just before the last clear of a run: a screen whose
// key hands control on at once, with that key's echo still in place.
void show_run_before_last_clear(VtermScreen& s, std::string_view keys);

// A Shift-JIS text of the program as a UTF-8 terminal shows it.
std::string utf8_of(std::string_view sjis);
// The same text as typed in pairs of bytes: an odd last byte is never written.
std::string typed_utf8_of(std::string_view sjis);

}  // namespace testing_support
