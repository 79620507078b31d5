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

// Where two screens first differ, or nothing when they are the same.
std::string first_difference(const VtermScreen& a, const VtermScreen& b) {
  for (int r = 1; r <= a.rows(); ++r) {
    if (a.row_text(r) != b.row_text(r)) return "row " + std::to_string(r) + ": \"" + a.row_text(r) + "\" against \"" + b.row_text(r) + "\"";
    for (int c = 1; c <= a.columns(); ++c) {
      const auto x = a.look(r, c), y = b.look(r, c);
      // The emulator keeps no look of its own for the right half of a wide character.
      if (x.right_half && y.right_half) continue;
      if (x.fg != y.fg || x.bg != y.bg || x.underline != y.underline || x.blink != y.blink || x.width != y.width ||
          x.right_half != y.right_half)
        return "cell " + std::to_string(r) + "," + std::to_string(c) + ": fg " + std::to_string(x.fg) + "/" +
               std::to_string(y.fg) + " bg " + std::to_string(x.bg) + "/" + std::to_string(y.bg) + " underline " +
               std::to_string(x.underline) + "/" + std::to_string(y.underline) + " blink " +
               std::to_string(x.blink) + "/" + std::to_string(y.blink) + " width " + std::to_string(x.width) + "/" +
               std::to_string(y.width);
    }
  }
  if (!(a.cursor() == b.cursor()))
    return "cursor " + std::to_string(a.cursor().row) + "," + std::to_string(a.cursor().column) + " against " +
           std::to_string(b.cursor().row) + "," + std::to_string(b.cursor().column);
  return "";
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
