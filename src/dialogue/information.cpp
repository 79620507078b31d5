#include "dialogue/screens.hpp"

namespace dialogue {

// Placeholders until the information screens are built.
Screen show_preface(terminal::Console& console, int) {
  console.read_key_echo();
  return {main_menu};
}

Screen show_farewell(terminal::Console& console, int) { exit_program(console); }

Screen show_risk_knowledge(terminal::Console& console, int) {
  console.read_key_echo();
  return {main_menu};
}

}  // namespace dialogue
