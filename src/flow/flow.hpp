// The one place that names the screens. A screen draws through the console,
// reads its key and names the screen that comes next; one loop runs them, so no
// screen ever calls another and any number of repeats uses no more memory. The
// endings halt the console.
//
// dialogue/ and inference/ both name their next screens through this header
// and never include each other.
#pragma once

#include <array>
#include <cstddef>

#include "terminal/console.hpp"

namespace dialogue {

struct Screen {
  using Fn = Screen (*)(terminal::Console& console, int arg);
  Fn run;
  int arg = 0;  // the question number for the questionnaire, else unused
};

// A key a screen takes, what it means there (a text from texts/keys.txt) and
// what it leads to: the next screen, or whatever else the screen makes of it.
// A screen's table of choices is the one statement of its keys: it decides
// the key read and is offered to the platform as it stands.
template <typename Then>
struct Choice {
  unsigned char key;
  terminal::SjisText label;
  Then then;
};

enum class Echo { off, on };

// Offers the choices' keys, reads one key and returns the choice it picks, or
// nullptr for any other key (which the screen handles as it always has).
template <typename Then, std::size_t N>
const Choice<Then>* read_choice(terminal::Console& console, const std::array<Choice<Then>, N>& choices,
                                Echo echo) {
  std::array<terminal::KeyOffer, N> offers{};
  for (std::size_t i = 0; i < N; ++i) offers[i] = {choices[i].key, choices[i].label};
  const int key = echo == Echo::on ? console.read_key_echo(offers) : console.read_key_silent(offers);
  for (const Choice<Then>& c : choices)
    if (c.key == key) return &c;
  return nullptr;
}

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

using dialogue::Choice;
using dialogue::Echo;
using dialogue::read_choice;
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
