// The four screen-writing helpers every screen is drawn with. Each takes the
// attribute first and the position second and leaves the attribute it set in
// force for whatever is written next.
#pragma once

#include <initializer_list>
#include <variant>

#include "terminal/console.hpp"

namespace terminal {

// A value show_at and show_lines can write: text, integer, float or name.
using Term = std::variant<SjisText, int, double, Name>;
using Terms = std::initializer_list<Term>;

inline constexpr int TYPEWRITER_PAUSE_STEPS = 1000;
inline constexpr SjisText FRAME_CORNER{"\x81\x99", 2};             // the star
inline constexpr SjisText FRAME_HORIZONTAL_PIECE{"\x86\xA2", 2};   // double-width box piece
inline constexpr SjisText FRAME_VERTICAL_PIECE{"\x86\xA4", 2};

void write_term(Console& console, const Term& term);

void show_at(Console& console, const DisplayAttr& attr, ScreenPos pos, const Term& value);
// A list is written element by element, with nothing between them.
void show_at(Console& console, const DisplayAttr& attr, ScreenPos pos, Terms values);

// Types the text two bytes at a time with a pause after each pair; the last
// byte of an odd-length text is not written.
void type_at(Console& console, const DisplayAttr& attr, ScreenPos pos, SjisText text);

void show_lines(Console& console, const DisplayAttr& attr, ScreenPos pos, Terms lines);

// Height in rows and width in two-column cells, both greater than 2;
// otherwise nothing is written and false is returned.
bool draw_star_frame(Console& console, const DisplayAttr& attr, ScreenPos pos, int height, int width);

}  // namespace terminal
