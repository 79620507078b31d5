// Pieces of the dialogue's screens that tests look at on their own; the
// screens themselves are named in flow/flow.hpp.
#pragma once

#include "flow/flow.hpp"

namespace dialogue {

// Draws the framed menu without its prompt.
void draw_main_menu(terminal::Console& console);
void send_control_a(terminal::Console& console);
void send_control_b(terminal::Console& console);
[[noreturn]] void exit_program(terminal::Console& console);

}  // namespace dialogue
