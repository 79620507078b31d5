/*
 * Follows a terminal's byte stream to keep a copy of its screen, and can turn that copy back into
 * bytes that redraw it. Bytes run through a state machine: text ends in put, which fills cells and
 * moves the cursor, and a finished control sequence ends in sequence_end. The parsing state
 * outlives each call, so a character or sequence may be split between writes. The tap feeds the
 * model and passes the same bytes on, and holds a requested catch-up until the model reports a
 * safe point.
 */
#include "terminal/screen_model.hpp"

#include <algorithm>
#include <map>
#include <tuple>
#include <utility>

#include "terminal/sjis.hpp"

namespace terminal {

namespace {

constexpr unsigned char kEsc = 0x1B;

// Starts from 0 so the result does not depend on the pen before it; a negative colour is the
// default and is left out. Underline with fg 7 gives ESC [ 0;4;37 m.
std::string sgr(const ScreenModel::Pen& pen) {
  std::string s = "\x1b[0";
  if (pen.underline) s += ";4";
  if (pen.blink) s += ";5";
  if (pen.fg >= 0) s += ";3" + std::to_string(pen.fg);
  if (pen.bg >= 0) s += ";4" + std::to_string(pen.bg);
  return s + "m";
}

}  // namespace

// A half-read character or sequence is not compared, so equal models may still take the next byte
// differently.
bool ScreenModel::operator==(const ScreenModel& o) const {
  return cells_ == o.cells_ && row_ == o.row_ && column_ == o.column_ && wrap_pending_ == o.wrap_pending_ &&
         line_wrap_ == o.line_wrap_ && cursor_visible_ == o.cursor_visible_ && pen_ == o.pen_;
}

void ScreenModel::feed(std::string_view bytes) {
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    switch (state_) {
      case State::kText:
        text_byte(b);
        break;
      case State::kTrail:
        // Set before the byte is handled, because text_byte may itself move on to kEscape or
        // kTrail.
        state_ = State::kText;
        if (is_sjis_trail(b)) {
          put(static_cast<std::uint16_t>(lead_ << 8 | b), 2);
        } else {
          // A lead byte without a valid trail still takes two columns, and the byte after it is
          // read afresh, so an ESC there is not lost.
          put(kLoneLead, 2);
          text_byte(b);
        }
        break;
      case State::kEscape:
        if (b == '[') {
          state_ = State::kSequence;
          params_.fill(0);
          param_count_ = 0;
          private_marker_ = false;
        } else if (b != kEsc) {
          // The byte after ESC is swallowed undrawn. A second ESC keeps the state, so ESC ESC [
          // still opens a sequence.
          state_ = State::kText;
        }
        break;
      case State::kSequence:
        if (b >= '0' && b <= '9') {
          // The cap keeps a long run of digits from overflowing; numbers beyond the array are
          // dropped.
          if (param_count_ < params_.size()) params_[param_count_] = std::min(params_[param_count_] * 10 + (b - '0'), 9999);
        } else if (b == ';') {
          // Counts semicolons, so it is the index of the last parameter, which is why loops run up
          // to and including it.
          ++param_count_;
        } else if (b == '?') {
          private_marker_ = true;
        } else if (b >= 0x40 && b <= 0x7E) {
          state_ = State::kText;
          sequence_end(b);
        } else if (b == kEsc) {
          state_ = State::kEscape;
        }
        break;
    }
  }
}

void ScreenModel::text_byte(unsigned char b) {
  if (b == kEsc) {
    state_ = State::kEscape;
  } else if (b == '\r') {
    column_ = 1;
    wrap_pending_ = false;
  } else if (b == '\n') {
    line_feed();
  } else if (b < 0x20 || b == 0x7F) {
    // BEL and the rest draw nothing.
  } else if (is_sjis_lead(b)) {
    lead_ = b;
    state_ = State::kTrail;
  } else {
    put(b, 1);
  }
}

// A character written over one half of a two-column one leaves the other half
// blank, as terminals do.
void ScreenModel::clear_half_of_wide(int row, int column) {
  Cell& c = at(row, column);
  c = Cell{0, false, pen_};
}

void ScreenModel::put(std::uint16_t code, int width) {
  // Filling the last column leaves the cursor there; the move to the next row waits until another
  // character comes.
  if (wrap_pending_) {
    column_ = 1;
    line_feed();
  }
  // A wide character cannot start in the last column: it goes to the next row, or without line
  // wrap steps back to cover the last two.
  if (width == 2 && column_ == kColumns) {
    if (line_wrap_) {
      column_ = 1;
      line_feed();
    } else {
      column_ = kColumns - 1;
    }
  }
  const int last = column_ + width - 1;
  // Must come before the new cells are stored, as it reads the old right_half marks. Writing "a"
  // at column 6 over a wide character in 5 and 6 blanks column 5.
  if (at(row_, column_).right_half) clear_half_of_wide(row_, column_ - 1);
  if (last < kColumns && at(row_, last + 1).right_half) clear_half_of_wide(row_, last + 1);
  at(row_, column_) = Cell{code, false, pen_};
  if (width == 2) at(row_, last) = Cell{0, true, pen_};
  if (last == kColumns) {
    column_ = kColumns;
    wrap_pending_ = line_wrap_;
  } else {
    column_ = last + 1;
  }
}

void ScreenModel::line_feed() {
  wrap_pending_ = false;
  if (row_ < kRows) {
    ++row_;
    return;
  }
  // The rows move up by one; copying forwards is sound because the destination starts before the
  // source.
  std::copy(cells_.begin() + kColumns, cells_.end(), cells_.begin());
  erase(kRows, 1, kRows, kColumns);
}

// A missing parameter and a 0 both give the fallback, so ESC [ 0 C moves one column just as ESC [
// C does.
int ScreenModel::param(std::size_t i, int fallback) const {
  if (i > param_count_ || i >= params_.size() || params_[i] == 0) return fallback;
  return params_[i];
}

void ScreenModel::erase(int from_row, int from_column, int to_row, int to_column) {
  const Cell blank{0, false, pen_};
  std::fill(cells_.begin() + static_cast<std::ptrdiff_t>(index(from_row, from_column)),
            cells_.begin() + static_cast<std::ptrdiff_t>(index(to_row, to_column)) + 1, blank);
  // Codes above 0xFF fill two columns, so one just before the range has lost its right half and is
  // blanked too.
  if (from_column > 1 && at(from_row, from_column - 1).code > 0xFF) at(from_row, from_column - 1) = blank;
  if (to_column < kColumns && at(to_row, to_column + 1).right_half) at(to_row, to_column + 1) = blank;
}

void ScreenModel::sequence_end(unsigned char final_byte) {
  if (private_marker_) {
    if (final_byte != 'h' && final_byte != 'l') return;
    const bool on = final_byte == 'h';
    for (std::size_t i = 0; i <= param_count_ && i < params_.size(); ++i) {
      if (params_[i] == 25) cursor_visible_ = on;
      if (params_[i] == 7) {
        line_wrap_ = on;
        // Otherwise a wrap already waiting would still happen at the next character.
        if (!on) wrap_pending_ = false;
      }
    }
    return;
  }
  switch (final_byte) {
    case 'H':
    case 'f':
      row_ = std::clamp(param(0, 1), 1, kRows);
      column_ = std::clamp(param(1, 1), 1, kColumns);
      wrap_pending_ = false;
      break;
    case 'A':
      row_ = std::max(row_ - param(0, 1), 1);
      wrap_pending_ = false;
      break;
    case 'B':
      row_ = std::min(row_ + param(0, 1), kRows);
      wrap_pending_ = false;
      break;
    case 'C':
      column_ = std::min(column_ + param(0, 1), kColumns);
      wrap_pending_ = false;
      break;
    case 'D':
      column_ = std::max(column_ - param(0, 1), 1);
      wrap_pending_ = false;
      break;
    case 'J': {
      // Read directly because 0 has a meaning of its own here; with more than one parameter
      // nothing is erased.
      const int which = param_count_ == 0 ? params_[0] : -1;
      if (which == 0) erase(row_, column_, kRows, kColumns);
      if (which == 1) erase(1, 1, row_, column_);
      if (which == 2) erase(1, 1, kRows, kColumns);
      wrap_pending_ = false;
      break;
    }
    case 'X':
      erase(row_, column_, row_, std::min(column_ + param(0, 1) - 1, kColumns));
      wrap_pending_ = false;
      break;
    case 'm':
      select_graphic_rendition();
      break;
    default:
      break;
  }
}

void ScreenModel::select_graphic_rendition() {
  // Applied from left to right, so "31;0;4" ends with underline alone.
  for (std::size_t i = 0; i <= param_count_ && i < params_.size(); ++i) {
    const int p = params_[i];
    if (p == 0) {
      pen_ = Pen{};
    } else if (p == 4) {
      pen_.underline = true;
    } else if (p == 5) {
      pen_.blink = true;
    } else if (p == 24) {
      pen_.underline = false;
    } else if (p == 25) {
      pen_.blink = false;
    } else if (p >= 30 && p <= 37) {
      pen_.fg = p - 30;
    } else if (p == 39) {
      pen_.fg = -1;
    } else if (p >= 40 && p <= 47) {
      pen_.bg = p - 40;
    } else if (p == 49) {
      pen_.bg = -1;
    }
  }
}

std::string ScreenModel::repaint() const {
  // The pen most blanks were erased with becomes the clear's own, so that
  // only the odd blank needs erasing again.
  std::map<std::tuple<int, int, bool, bool>, int> blank_pens;
  for (const Cell& c : cells_)
    if (c.code == 0 && !c.right_half) ++blank_pens[{c.pen.fg, c.pen.bg, c.pen.underline, c.pen.blink}];
  Pen blank;
  int most = 0;
  for (const auto& [pen, count] : blank_pens)
    if (count > most) {
      most = count;
      blank = Pen{std::get<0>(pen), std::get<1>(pen), std::get<2>(pen), std::get<3>(pen)};
    }

  std::string out = "\x1b[0m";
  out += line_wrap_ ? "\x1b[?7h" : "\x1b[?7l";
  if (blank != Pen{}) out += sgr(blank);
  // The clear fills the screen with the chosen pen, so blanks in that pen need no bytes later.
  out += "\x1b[2J\x1b[H";

  Pen current = blank;
  int at_row = 1, at_column = 1;
  bool known = true;
  auto move_to = [&](int row, int column) {
    if (known && at_row == row && at_column == column) return;
    out += "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
    at_row = row;
    at_column = column;
    known = true;
  };
  auto use = [&](const Pen& pen) {
    if (pen == current) return;
    out += sgr(pen);
    current = pen;
  };
  auto draw = [&](int row, int column) {
    const Cell& c = cell(row, column);
    move_to(row, column);
    use(c.pen);
    if (c.code > 0xFF) out += static_cast<char>(c.code >> 8);
    out += static_cast<char>(c.code & 0xFF);
    at_column += c.code > 0xFF ? 2 : 1;
    // After the last column the cursor's place depends on wrapping, so the next move is written
    // out in full.
    if (at_column > kColumns) known = false;
  };

  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      const Cell& c = cell(row, column);
      if (c.right_half) continue;
      if (c.code != 0) {
        draw(row, column);
        continue;
      }
      if (c.pen == blank) continue;
      int n = 1;
      while (column + n <= kColumns && cell(row, column + n).code == 0 && !cell(row, column + n).right_half &&
             cell(row, column + n).pen == c.pen)
        ++n;
      // Erasing does not move the cursor, so at_column stays. Five like blanks from column 10 give
      // ESC [ 5 X, and the scan goes on at 15.
      move_to(row, column);
      use(c.pen);
      out += n == 1 ? std::string("\x1b[X") : "\x1b[" + std::to_string(n) + "X";
      column += n - 1;
    }
  }

  // A cursor waiting to wrap is only had by writing the last column again.
  const int last = cell(row_, kColumns).right_half ? kColumns - 1 : kColumns;
  if (wrap_pending_ && cell(row_, last).code != 0) {
    draw(row_, last);
  } else {
    move_to(row_, column_);
  }
  // Comes after all drawing, which changes the pen; neither this nor the cursor's visibility
  // cancels a waiting wrap.
  use(pen_);
  out += cursor_visible_ ? "\x1b[?25h" : "\x1b[?25l";
  return out;
}

void ScreenTap::write(std::string_view bytes) {
  model_.feed(bytes);
  next_.write(bytes);
  if (owed_ && model_.at_safe_point()) {
    // Cleared first, so a write made during the catch-up does not start it again.
    owed_ = false;
    catch_up_();
  }
}

void ScreenTap::catch_up_when_safe() {
  if (!model_.at_safe_point()) {
    // Several requests before a safe point become one catch-up, run by the write that reaches it.
    owed_ = true;
    return;
  }
  owed_ = false;
  catch_up_();
}

}  // namespace terminal
