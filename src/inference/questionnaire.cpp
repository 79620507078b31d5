#include "dialogue/screens.hpp"
#include "inference/screens.hpp"

namespace inference {

// Placeholder until the consultation is built.
Screen diagnosis_menu(terminal::Console& console, int) {
  console.read_key_echo();
  return {dialogue::main_menu};
}

Screen ask_question(terminal::Console&, int) { return {dialogue::main_menu}; }
Screen show_verdict(terminal::Console&, int) { return {dialogue::main_menu}; }
Screen learning_prompt(terminal::Console&, int) { return {dialogue::main_menu}; }

}  // namespace inference
