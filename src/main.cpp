// prostate-consult: a self-assessment dialogue in a Japanese text console.
#include "dialogue/screens.hpp"
#include "terminal/process.hpp"

int main() {
  return terminal::run_on_process_terminal(dialogue::run_dialogue);
}
