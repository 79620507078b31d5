/*
 * Calls each screen with its own arg; the returned Screen replaces it.
 */
#include "flow/flow.hpp"

namespace dialogue {

void run_screens(terminal::Console& console, Screen first) {
  for (Screen s = first;;) s = s.run(console, s.arg);
}

}  // namespace dialogue
