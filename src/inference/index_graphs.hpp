// The framed panel of the verdict screen: two percentage figures, each over a
// scale with a bar of blinking stars.
#pragma once

#include <array>

#include "terminal/console.hpp"
#include "texts/panel.hpp"

namespace inference {

inline constexpr std::array<terminal::SjisText, 4> INDEX_SCALE_LINES{
    texts::INDEX_SCALE_1, texts::INDEX_SCALE_2, texts::INDEX_SCALE_3, texts::INDEX_SCALE_4};

// Plain IEEE double throughout: the product is rounded to a double before it
// is rounded (halves away from zero) or truncated, so 5 * 9.1 gives 46 and
// 10 * 1.9 gives 19. The indexes stay doubles and are written with a point.
double hypertrophy_index(int hypertrophy_score);
double cancer_index(int cancer_score);
int hypertrophy_bar_length(int hypertrophy_score);
int cancer_bar_length(int cancer_score);

void draw_index_graphs(terminal::Console& console, int hypertrophy_score, int cancer_score);
// Stars from start to the right, numbered from length down to 1, each after
// its own attribute setting; a length of 0 only moves the cursor.
void draw_index_bar(terminal::Console& console, int length, terminal::ScreenPos start);
void bar_cell_attribute(terminal::Console& console, int k);

}  // namespace inference
