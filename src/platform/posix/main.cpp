// prostate-consult: a self-assessment dialogue in a Japanese text console.
#include "flow/flow.hpp"
#include "platform/posix/process.hpp"

int main() { return posix::run_on_process_terminal(dialogue::run_dialogue); }
