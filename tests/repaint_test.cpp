// The repaint from the screen model, checked against an emulated terminal: at
// many points of every screen, the repaint drawn on a fresh terminal shows
// what the stream itself showed, cell for cell, in the colours as sent and in
// the program's own.
#include <gtest/gtest.h>

#include <string>

#include "dialogue/screens.hpp"
#include "support/memory_io.hpp"
#include "support/vterm_screen.hpp"
#include "terminal/own_colours.hpp"
#include "terminal/screen_model.hpp"
#include "terminal/sjis_utf8.hpp"

namespace {

using testing_support::first_difference;
using testing_support::VtermScreen;

// Shift-JIS bytes on their way to a UTF-8 terminal, in the program's own
// colours or as sent; stateful, like the program's output.
class ToTerminal {
 public:
  explicit ToTerminal(bool own_colours) : own_(own_colours) {}
  std::string operator()(std::string_view sjis) {
    out_.clear();
    if (own_) {
      colours_.write(sjis);
    } else {
      utf8_.write(sjis);
    }
    return out_.bytes();
  }

 private:
  bool own_;
  terminal::MemoryOutput out_;
  terminal::Utf8Output utf8_{out_};
  terminal::OwnColoursOutput colours_{utf8_};
};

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
  for (const bool own_colours : {false, true})
    for (const std::string& keys : runs) {
      SCOPED_TRACE(std::string(own_colours ? "own colours, " : "colours as sent, ") + "keys " + keys);
      const std::string sjis = stream_of(keys);
      terminal::ScreenModel model;
      VtermScreen drawn;
      ToTerminal drawing(own_colours);
      std::size_t checked = 0;
      bool due = false;
      for (std::size_t at = 0; at < sjis.size(); ++at) {
        const std::string_view byte(&sjis[at], 1);
        model.feed(byte);
        drawn.feed(drawing(byte));
        // At the first safe point after every so many bytes, and at the very end.
        due = due || at % 149 == 0 || at + 1 == sjis.size();
        if (!due || !model.at_safe_point()) continue;
        due = false;
        VtermScreen repainted;
        repainted.feed(ToTerminal(own_colours)(model.repaint()));
        ASSERT_EQ(first_difference(repainted, drawn), "") << "byte " << at;
        ASSERT_EQ(repainted.cursor_visible(), drawn.cursor_visible());
        // The next text looks the same too.
        repainted.feed("#");
        VtermScreen next;
        next.feed(ToTerminal(own_colours)(sjis.substr(0, at + 1)));
        next.feed("#");
        ASSERT_EQ(first_difference(repainted, next), "") << "byte " << at;
        ++checked;
      }
      EXPECT_GT(checked, 10u);
    }
}

}  // namespace
