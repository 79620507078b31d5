// The screens of a consultation: diagnosis menu, questions, verdict.
#pragma once

#include "dialogue/screen.hpp"

namespace inference {

using dialogue::Screen;

// Entered from the main menu; sets both counters to 0 on every entry.
Screen diagnosis_menu(terminal::Console& console, int = 0);
// Asks question n (1 to 20) of the catalogue.
Screen ask_question(terminal::Console& console, int n);
// Entered after question 20 only.
Screen show_verdict(terminal::Console& console, int = 0);
Screen learning_prompt(terminal::Console& console, int = 0);

}  // namespace inference
