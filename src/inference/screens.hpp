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

// Parts of the question screens. The prompt returns only on Return: any other
// key is the user giving up, and ends the program with status 0.
void next_question_prompt(terminal::Console& console);
void answer_prompt(terminal::Console& console);

// The left half of the verdict screen below the scores.
void show_explanation(terminal::Console& console);

}  // namespace inference
