// The screens of the dialogue: the main menu and the information screens.
#pragma once

#include "dialogue/screen.hpp"

namespace dialogue {

// Entered at start-up and whenever a screen goes back to the menu.
Screen main_menu(terminal::Console& console, int = 0);
// Draws the framed menu without its prompt.
void draw_main_menu(terminal::Console& console);
void send_control_a(terminal::Console& console);
void send_control_b(terminal::Console& console);
[[noreturn]] void exit_program(terminal::Console& console);

Screen show_preface(terminal::Console& console, int = 0);
Screen show_farewell(terminal::Console& console, int = 0);
Screen show_risk_knowledge(terminal::Console& console, int = 0);

// Where a run begins.
inline constexpr Screen kFirstScreen{main_menu};

// The whole dialogue, from the main menu until a screen halts the console.
[[noreturn]] inline void run_dialogue(terminal::Console& console) { run_screens(console, kFirstScreen); }

}  // namespace dialogue
