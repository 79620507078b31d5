// Pieces of the consultation's screens that tests look at on their own; the
// screens themselves are named in flow/flow.hpp.
#pragma once

#include "flow/flow.hpp"

namespace inference {

// Parts of the question screens. The prompt returns only on Return: any other
// key is the user giving up, and ends the program with status 0.
void next_question_prompt(terminal::Console& console);
void answer_prompt(terminal::Console& console);

// The left half of the verdict screen below the scores.
void show_explanation(terminal::Console& console);

}  // namespace inference
