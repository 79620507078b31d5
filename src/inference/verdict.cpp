#include "inference/catalogue.hpp"
#include "inference/index_graphs.hpp"
#include "inference/screens.hpp"
#include "terminal/helpers.hpp"
#include "terminal/result.hpp"
#include "texts/keys.hpp"
#include "texts/verdict.hpp"

namespace inference {

using terminal::Console;

namespace {

// The score is what a complete run leaves in a counter above its least: one
// point for each "1" on its side.
constexpr int kHypertrophyLeast = least_on(HYPERTROPHY_COUNTER);
constexpr int kCancerLeast = least_on(CANCER_COUNTER);

// Every verdict's result must read back from a results file.
static_assert(most_on(HYPERTROPHY_COUNTER) - kHypertrophyLeast <= terminal::kHighestHypertrophy);
static_assert(most_on(CANCER_COUNTER) - kCancerLeast <= terminal::kHighestCancer);

}  // namespace

Screen show_verdict(Console& console, int) {
  console.clear_screen();
  console.put_byte(7);
  const int hypertrophy_score = console.read_counter(HYPERTROPHY_COUNTER) - kHypertrophyLeast;
  const int cancer_score = console.read_counter(CANCER_COUNTER) - kCancerLeast;

  // No attribute is reset until the learning prompt: the title's underline
  // and the last star's blink carry on into what follows, as designed.
  terminal::show_at(console, {4, 37}, {1, 2}, texts::VERDICT_TITLE);
  terminal::show_at(console, 37, {3, 10}, texts::HYPERTROPHY_LABEL);
  console.write_term(hypertrophy_score);
  terminal::show_at(console, 37, {4, 10}, texts::CANCER_LABEL);
  console.write_term(cancer_score);
  draw_index_graphs(console, hypertrophy_score, cancer_score);
  show_explanation(console);
  // The result as drawn above, for a platform that keeps results.
  console.keep_result({hypertrophy_score, cancer_score, hypertrophy_index(hypertrophy_score),
                       cancer_index(cancer_score)});
  return {learning_prompt};
}

void show_explanation(Console& console) {
  terminal::show_at(console, 32, {6, 1}, texts::EXPLANATION_1);
  terminal::show_at(console, 32, {7, 1}, texts::EXPLANATION_2);
  terminal::show_at(console, 33, {8, 1}, texts::EXPLANATION_3);
  terminal::show_at(console, 33, {9, 1}, texts::EXPLANATION_4);
  terminal::show_at(console, 37, {11, 1}, texts::EXPLANATION_5);
  terminal::show_at(console, 37, {12, 1}, texts::EXPLANATION_6);
  terminal::show_at(console, 37, {13, 1}, texts::EXPLANATION_7);
  terminal::show_at(console, 37, {14, 1}, texts::EXPLANATION_8);
  terminal::show_at(console, 37, {15, 1}, texts::EXPLANATION_9);
  terminal::show_at(console, 37, {16, 1}, texts::EXPLANATION_10);
  terminal::show_at(console, 37, {17, 1}, texts::EXPLANATION_11);
}

Screen learning_prompt(Console& console, int) {
  terminal::show_at(console, 0, {24, 5}, texts::LEARNING_PROMPT);
  static constexpr std::array<Choice<Screen>, 2> kChoices{{
      {'t', texts::KEY_KNOWLEDGE, {dialogue::show_risk_knowledge}},
      {'w', texts::KEY_MENU, {dialogue::main_menu}},
  }};
  if (const auto* choice = read_choice(console, kChoices, Echo::off)) return choice->then;
  // Only the prompt is written again; the verdict stays as drawn.
  console.beep();
  return {learning_prompt};
}

}  // namespace inference
