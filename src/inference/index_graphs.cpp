#include "inference/index_graphs.hpp"

#include <cmath>

#include "terminal/helpers.hpp"

namespace inference {

using terminal::Console;

namespace {

// The factors spread a score over 0 to 100 per cent and over the 20-cell
// scale; a product must be a double before it is rounded or truncated.
constexpr double kHypertrophyPercentPerPoint = 9.1;
constexpr double kCancerPercentPerPoint = 11.1;
constexpr double kHypertrophyCellsPerPoint = 1.9;
constexpr double kCancerCellsPerPoint = 2.2;

double product(int score, double factor) {
  volatile double p = static_cast<double>(score) * factor;  // no wider intermediate
  return p;
}

}  // namespace

double hypertrophy_index(int score) { return std::round(product(score, kHypertrophyPercentPerPoint)); }
double cancer_index(int score) { return std::round(product(score, kCancerPercentPerPoint)); }
int hypertrophy_bar_length(int score) { return static_cast<int>(product(score, kHypertrophyCellsPerPoint)); }
int cancer_bar_length(int score) { return static_cast<int>(product(score, kCancerCellsPerPoint)); }

void bar_cell_attribute(Console& console, int k) {
  if (k % 2 == 0) {
    console.set_attribute({5, 44});
  } else {
    console.set_attribute({5, 41});
  }
}

void draw_index_bar(Console& console, int length, terminal::ScreenPos start) {
  console.move_cursor(start.row, start.column);
  for (int k = length; k >= 1; --k) {
    bar_cell_attribute(console, k);
    console.write_term(texts::BAR_CELL);
  }
}

void draw_index_graphs(Console& console, int hypertrophy_score, int cancer_score) {
  terminal::draw_star_frame(console, 33, {1, 38}, 16, 16);
  const double h_index = hypertrophy_index(hypertrophy_score);
  const double c_index = cancer_index(cancer_score);

  terminal::show_at(console, 32, {2, 40}, {texts::HYPERTROPHY_TITLE, h_index, texts::PERCENT_SUFFIX});
  terminal::show_lines(console, 37, {4, 40},
                       {INDEX_SCALE_LINES[0], INDEX_SCALE_LINES[1], INDEX_SCALE_LINES[2], INDEX_SCALE_LINES[3]});
  // The bar covers the tick line, one column right of the 0 % tick.
  draw_index_bar(console, hypertrophy_bar_length(hypertrophy_score), {4, 41});

  terminal::show_at(console, 33, {9, 40}, {texts::CANCER_TITLE, c_index, texts::PERCENT_SUFFIX});
  terminal::show_lines(console, 37, {10, 40},
                       {INDEX_SCALE_LINES[0], INDEX_SCALE_LINES[1], INDEX_SCALE_LINES[2], INDEX_SCALE_LINES[3]});
  // This one covers the percentage line instead: the layout is not symmetric.
  draw_index_bar(console, cancer_bar_length(cancer_score), {11, 41});
}

}  // namespace inference
