#include "inference/catalogue.hpp"
#include "inference/screens.hpp"
#include "terminal/helpers.hpp"
#include "texts/diagnosis_menu.hpp"
#include "texts/keys.hpp"
#include "texts/prompts.hpp"

namespace inference {

using terminal::Console;

namespace {

enum class Answer { no, yes };

}  // namespace

Screen diagnosis_menu(Console& console, int) {
  console.clear_screen();
  // Every entry starts a fresh consultation, a repeat after a wrong key too.
  console.set_counter(HYPERTROPHY_COUNTER, 0);
  console.set_counter(CANCER_COUNTER, 0);
  console.set_attribute(0);
  // The block begins with CR LF and relies on the clear leaving the cursor home.
  console.write_term(texts::DIAGNOSIS_MENU_TEXT);
  console.new_line();
  terminal::type_at(console, 32, {18, 20}, texts::MENU_PROMPT_1);
  terminal::type_at(console, 33, {20, 20}, texts::MENU_PROMPT_2);
  static constexpr std::array<Choice<Screen>, 3> kChoices{{
      {'a', texts::KEY_START, {ask_question, 1}},
      {'b', texts::KEY_KNOWLEDGE, {dialogue::show_risk_knowledge}},
      {'z', texts::KEY_MENU, {dialogue::main_menu}},
  }};
  if (const auto* choice = read_choice(console, kChoices, Echo::on)) return choice->then;
  console.beep();
  return {diagnosis_menu};
}

void next_question_prompt(Console& console) {
  console.beep();
  console.clear_screen();
  terminal::show_at(console, 33, {17, 45}, texts::NEXT_QUESTION_TEXT);
  // Anything but Return is how a user gives up mid-consultation: the run ends
  // quietly, leaving the prompt and the echoed key on screen.
  static constexpr std::array<Choice<bool>, 1> kChoices{{{Console::kReturn, texts::KEY_NEXT_QUESTION, true}}};
  if (!read_choice(console, kChoices, Echo::on)) console.halt(0);
}

void answer_prompt(Console& console) {
  terminal::show_at(console, 36, {14, 10}, texts::ANSWER_LINE_1);
  terminal::show_at(console, 36, {15, 10}, texts::ANSWER_LINE_2);
}

Screen ask_question(Console& console, int n) {
  if (n < 1 || n > static_cast<int>(QUESTION_CATALOGUE.size())) return {dialogue::main_menu};
  const QuestionSpec& q = QUESTION_CATALOGUE[static_cast<std::size_t>(n - 1)];

  if (n == 1) {
    console.beep();
  } else {
    next_question_prompt(console);
  }
  console.clear_screen();
  for (const QuestionLine& line : q.lines()) terminal::type_at(console, q.attribute, line.pos, line.text);
  answer_prompt(console);

  static constexpr std::array<Choice<Answer>, 2> kChoices{{
      {'1', texts::KEY_YES, Answer::yes},
      {'0', texts::KEY_NO, Answer::no},
  }};
  const auto* choice = read_choice(console, kChoices, Echo::on);
  if (!choice) {
    // Asked again from the start; nothing has been counted.
    console.beep();
    return {ask_question, n};
  }
  const int amount = choice->then == Answer::yes ? q.amount_yes : q.amount_no;
  console.set_counter(q.counter, console.read_counter(q.counter) + amount);
  if (n == 1) console.answering();

  if (n < static_cast<int>(QUESTION_CATALOGUE.size())) return {ask_question, n + 1};
  return {show_verdict};
}

}  // namespace inference
