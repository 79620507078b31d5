// The repaint from the screen model, checked against an emulated terminal: at
// many points of every screen, the repaint drawn on a fresh terminal shows
// what the stream itself showed, cell for cell.
#include <gtest/gtest.h>

#include <string>

#include "dialogue/screens.hpp"
#include "support/memory_io.hpp"
#include "support/vterm_screen.hpp"
#include "terminal/screen_model.hpp"
#include "terminal/sjis_utf8.hpp"

namespace {

using testing_support::first_difference;
using testing_support::utf8_of;
using testing_support::VtermScreen;

// The Shift-JIS stream of a whole run, as a terminal gets it.
std::string stream_of(std::string_view keys) {
  terminal::MemoryOutput out;
  terminal::ScriptInput in(keys);
  terminal::NoPause no_pause;
  terminal::Console console(out, in, no_pause, terminal::ConsoleOptions{.home_after_clear = true});
  terminal::run_until_halt(console, dialogue::run_dialogue);
  return out.bytes();
}

std::string consultation(std::string_view answers) {
  std::string keys = "2a";
  for (std::size_t i = 0; i < answers.size(); ++i) {
    if (i > 0) keys += '\r';
    keys += answers[i];
  }
  return keys;
}

TEST(RepaintTest, EveryScreenAtManyPointsLooksTheSameRepainted) {
  const std::string runs[] = {
      "x1\r3z4",                                   // menu, a bell, preface, knowledge, farewell
      consultation("10101010101010101010") + "t",  // questions, verdict, knowledge
      consultation("11111111111111111111") + "w",
      consultation("00000000000000000000") + "q",
      "2z2a1\rx",  // the diagnosis menu, then giving up
  };
  for (const std::string& keys : runs) {
    const std::string sjis = stream_of(keys);
    terminal::ScreenModel model;
    VtermScreen drawn;
    terminal::SjisToUtf8 to_utf8;
    std::size_t checked = 0;
    bool due = false;
    for (std::size_t at = 0; at < sjis.size(); ++at) {
      const std::string_view byte(&sjis[at], 1);
      model.feed(byte);
      std::string utf8;
      to_utf8.convert(byte, utf8);
      drawn.feed(utf8);
      // At the first safe point after every so many bytes, and at the very end.
      due = due || at % 149 == 0 || at + 1 == sjis.size();
      if (!due || !model.at_safe_point()) continue;
      due = false;
      VtermScreen repainted;
      repainted.feed(utf8_of(model.repaint()));
      ASSERT_EQ(first_difference(repainted, drawn), "") << "keys " << keys << ", byte " << at;
      ASSERT_EQ(repainted.cursor_visible(), drawn.cursor_visible());
      // The next text looks the same too.
      repainted.feed("#");
      VtermScreen next;
      next.feed(utf8_of(sjis.substr(0, at + 1)));
      next.feed("#");
      ASSERT_EQ(first_difference(repainted, next), "") << "keys " << keys << ", byte " << at;
      ++checked;
    }
    EXPECT_GT(checked, 10u) << keys;
  }
}

}  // namespace
