#include "dialogue/screens.hpp"
#include "terminal/helpers.hpp"
#include "texts/keys.hpp"
#include "texts/main_menu.hpp"
#include "texts/preface.hpp"

namespace dialogue {

using terminal::Console;
using terminal::type_at;

Screen show_preface(Console& console, int) {
  console.clear_screen();
  terminal::draw_star_frame(console, 36, {1, 1}, 23, 39);
  // The bell comes after the frame, so a wrong key is answered by the redrawn
  // screen's own bell and by nothing else.
  console.beep();
  // Typed over the frame's top row: the title replaces the pieces it covers.
  type_at(console, {4, 37}, {1, 5}, texts::MENU_TITLE);

  type_at(console, 37, {3, 5}, texts::PREFACE_LINE_3);
  type_at(console, 37, {4, 5}, texts::PREFACE_LINE_4);
  type_at(console, 37, {5, 5}, texts::PREFACE_LINE_5);
  type_at(console, 37, {6, 5}, texts::PREFACE_LINE_6);

  type_at(console, 36, {8, 15}, texts::PREFACE_LINE_8);
  type_at(console, 36, {9, 15}, texts::PREFACE_LINE_9);
  type_at(console, 36, {10, 15}, texts::PREFACE_LINE_10);
  type_at(console, 36, {11, 15}, texts::PREFACE_LINE_11);
  type_at(console, 36, {12, 15}, texts::PREFACE_LINE_12);

  type_at(console, 37, {14, 5}, texts::PREFACE_LINE_14);
  type_at(console, 37, {15, 5}, texts::PREFACE_LINE_15);
  type_at(console, 37, {16, 5}, texts::PREFACE_LINE_16);
  type_at(console, 37, {17, 5}, texts::PREFACE_LINE_17);

  type_at(console, 33, {19, 15}, texts::PREFACE_LINE_19);
  type_at(console, 33, {20, 15}, texts::PREFACE_LINE_20);

  terminal::show_at(console, 33, {22, 25}, texts::PREFACE_RETURN);
  static constexpr std::array<Choice<Screen>, 1> kChoices{{{Console::kReturn, texts::KEY_MENU, {main_menu}}}};
  if (const auto* choice = read_choice(console, kChoices, Echo::on)) return choice->then;
  return {show_preface};
}

}  // namespace dialogue
