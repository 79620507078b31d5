// The one place that names the screens. A screen draws through the console,
// reads its key and names the screen that comes next; one loop runs them, so no
// screen ever calls another and any number of repeats uses no more memory. The
// endings halt the console.
//
// dialogue/ and inference/ both name their next screens through this header
// and never include each other.
#pragma once

#include "terminal/console.hpp"

namespace dialogue {

struct Screen {
  using Fn = Screen (*)(terminal::Console& console, int arg);
  Fn run;
  int arg = 0;  // the question number for the questionnaire, else unused
};

// The dialogue's screens (dialogue/).
// Entered at start-up and whenever a screen goes back to the menu.
Screen main_menu(terminal::Console& console, int = 0);
Screen show_preface(terminal::Console& console, int = 0);
Screen show_farewell(terminal::Console& console, int = 0);
Screen show_risk_knowledge(terminal::Console& console, int = 0);

// Runs screens from first until one of them halts the console.
[[noreturn]] void run_screens(terminal::Console& console, Screen first);

// Where a run begins.
inline constexpr Screen kFirstScreen{main_menu};

// The whole dialogue, from the main menu until a screen halts the console.
[[noreturn]] inline void run_dialogue(terminal::Console& console) { run_screens(console, kFirstScreen); }

}  // namespace dialogue

namespace inference {

using dialogue::Screen;

// The consultation's screens (inference/).
// Entered from the main menu; sets both counters to 0 on every entry.
Screen diagnosis_menu(terminal::Console& console, int = 0);
// Asks question n (1 to 20) of the catalogue.
Screen ask_question(terminal::Console& console, int n);
// Entered after question 20 only.
Screen show_verdict(terminal::Console& console, int = 0);
Screen learning_prompt(terminal::Console& console, int = 0);

}  // namespace inference
