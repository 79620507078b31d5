#include "dialogue/screens.hpp"
#include "terminal/helpers.hpp"
#include "texts/farewell.hpp"

namespace dialogue {

using terminal::Console;
using terminal::type_at;

Screen show_farewell(Console& console, int) {
  console.clear_screen();
  console.beep();
  terminal::draw_star_frame(console, 0, {5, 5}, 12, 28);
  send_control_b(console);

  type_at(console, 36, {7, 10}, texts::FAREWELL_LINE_7);
  type_at(console, 36, {8, 10}, texts::FAREWELL_LINE_8);
  type_at(console, 36, {9, 10}, texts::FAREWELL_LINE_9);
  type_at(console, 36, {10, 10}, texts::FAREWELL_LINE_10);
  type_at(console, 36, {11, 10}, texts::FAREWELL_LINE_11);
  type_at(console, 37, {13, 10}, texts::FAREWELL_LINE_13);

  // The face stands right behind the last typed line, so no cursor move.
  console.set_attribute({5, 33});
  console.write_term(texts::FAREWELL_FACE);
  console.new_line();
  console.new_line();
  console.new_line();
  // The only ending that leaves the console in its plain attribute.
  console.set_attribute(0);
  exit_program(console);
}

}  // namespace dialogue
