// A screen draws through the console, reads its key and names the screen that
// comes next; one loop runs them, so no screen ever calls another and any
// number of repeats uses no more memory. The endings halt the console.
#pragma once

#include "terminal/console.hpp"

namespace dialogue {

struct Screen {
  using Fn = Screen (*)(terminal::Console& console, int arg);
  Fn run;
  int arg = 0;  // the question number for the questionnaire, else unused
};

// Runs screens from first until one of them halts the console.
[[noreturn]] void run_screens(terminal::Console& console, Screen first);

}  // namespace dialogue
