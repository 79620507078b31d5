/*
 * Shows the main menu, reads one unechoed key and returns the screen it picks, or itself after a
 * wrong key. The small helpers also serve other screens, such as the farewell.
 */
#include "dialogue/screens.hpp"
#include "terminal/helpers.hpp"
#include "texts/keys.hpp"
#include "texts/main_menu.hpp"

namespace dialogue {

using terminal::Console;

// Byte 27 is ESC, sent first because the text holds only the rest of the sequence.
void send_control_a(Console& console) {
  console.put_byte(27);
  console.write_term(texts::CONTROL_A);
}

void send_control_b(Console& console) {
  console.put_byte(27);
  console.write_term(texts::CONTROL_B);
}

// Ends the run with status 0 and never returns, so a screen may finish on this call without
// returning a Screen.
void exit_program(Console& console) { console.halt(0); }

void draw_main_menu(Console& console) {
  console.clear_screen();
  terminal::draw_star_frame(console, 36, {1, 1}, 23, 39);
  terminal::show_at(console, {4, 37}, {5, 25}, texts::MENU_TITLE);
  terminal::show_at(console, 37, {8, 25}, texts::MENU_ITEM_1);
  terminal::show_at(console, 37, {10, 25}, texts::MENU_ITEM_2);
  terminal::show_at(console, 37, {12, 25}, texts::MENU_ITEM_3);
  terminal::show_at(console, 37, {15, 25}, texts::MENU_ITEM_4);
}

Screen main_menu(Console& console, int) {
  console.clear_screen();
  send_control_a(console);
  console.clear_screen();
  console.set_attribute(0);
  draw_main_menu(console);
  terminal::show_at(console, 33, {20, 30}, texts::MENU_PROMPT);
  static constexpr std::array<Choice<Screen>, 4> kChoices{{
      {'1', texts::KEY_PREFACE, {show_preface}},
      {'2', texts::KEY_CONSULTATION, {inference::diagnosis_menu}},
      {'3', texts::KEY_KNOWLEDGE, {show_risk_knowledge}},
      {'4', texts::KEY_FAREWELL, {show_farewell}},
  }};
  // A key outside 1 to 4, say '7', gives nullptr: one bell, then a full redraw.
  if (const auto* choice = read_choice(console, kChoices, Echo::off)) return choice->then;
  console.beep();
  return {main_menu};
}

}  // namespace dialogue
