/*
 * Draws text, lists, lines and frames through the Console's own operations. Each drawing helper
 * sets the attribute once, then places the cursor with absolute moves; within a run of pieces it
 * relies on where the previous write left the cursor.
 */
#include "terminal/helpers.hpp"

namespace terminal {

namespace {

void draw_hrun(Console& console, int n) {
  for (int i = 0; i < n; ++i) console.write_term(FRAME_HORIZONTAL_PIECE);
}

// A piece is two columns wide, so one down and two left puts the cursor right under its start. The
// run ends one row below its last piece.
void draw_vrun(Console& console, int n) {
  for (int i = 0; i < n; ++i) {
    console.write_term(FRAME_VERTICAL_PIECE);
    console.cursor_down(1);
    console.cursor_left(2);
  }
}

}  // namespace

void write_term(Console& console, const Term& term) {
  // The type held in the term picks the matching Console::write_term overload.
  std::visit([&console](const auto& v) { console.write_term(v); }, term);
}

void show_at(Console& console, const DisplayAttr& attr, ScreenPos pos, const Term& value) {
  console.set_attribute(attr);
  console.move_cursor(pos.row, pos.column);
  write_term(console, value);
}

void show_at(Console& console, const DisplayAttr& attr, ScreenPos pos, Terms values) {
  console.set_attribute(attr);
  console.move_cursor(pos.row, pos.column);
  for (const Term& v : values) write_term(console, v);
}

void type_at(Console& console, const DisplayAttr& attr, ScreenPos pos, SjisText text) {
  console.set_attribute(attr);
  console.move_cursor(pos.row, pos.column);
  // Comparing k + 1 avoids subtracting from an unsigned size, which would wrap for empty text;
  // "abc" types only "ab".
  for (std::size_t k = 0; k + 1 < text.size(); k += 2) {
    console.put_byte(static_cast<unsigned char>(text[k]));
    console.put_byte(static_cast<unsigned char>(text[k + 1]));
    console.pause_ticks(TYPEWRITER_PAUSE_STEPS);
  }
}

void show_lines(Console& console, const DisplayAttr& attr, ScreenPos pos, Terms lines) {
  console.set_attribute(attr);
  int i = 0;
  for (const Term& line : lines) {
    console.move_cursor(pos.row + i++, pos.column);
    write_term(console, line);
  }
}

bool draw_star_frame(Console& console, const DisplayAttr& attr, ScreenPos pos, int height, int width) {
  if (height <= 2 || width <= 2) return false;
  console.set_attribute(attr);
  console.move_cursor(pos.row, pos.column);
  console.write_term(FRAME_CORNER);
  draw_hrun(console, width - 2);
  console.write_term(FRAME_CORNER);
  // From just past the top right star this lands under it, where the right side starts.
  console.cursor_down(1);
  console.cursor_left(2);
  draw_vrun(console, height - 2);
  // The left side comes last because its run ends where the bottom edge begins: with row 3 and
  // height 5 it fills rows 4 to 6 and leaves the cursor on row 7.
  console.move_cursor(pos.row + 1, pos.column);
  draw_vrun(console, height - 2);
  console.write_term(FRAME_CORNER);
  draw_hrun(console, width - 2);
  console.write_term(FRAME_CORNER);
  return true;
}

}  // namespace terminal
