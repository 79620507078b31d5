// The preface, the farewell and the knowledge screen, run in memory with each
// typewriter pause marked as "|": which texts are typed pair by pair and which
// are shown at once, the bells, the redraws and the keys. Their exact bytes
// are the golden streams' to check.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogue/screens.hpp"
#include "support/count.hpp"
#include "support/expected_bytes.hpp"
#include "support/memory_io.hpp"
#include "texts/knowledge.hpp"
#include "texts/preface.hpp"

namespace dialogue {
namespace {

using terminal::Console;
using testing_support::count;
using testing_support::frame_bytes;

using Session = terminal::MemoryConsole;

// A text placed by a cursor position, up to the next control sequence.
struct Placed {
  std::string at;    // "row;column"
  std::string text;  // with its pause marks
};

std::vector<Placed> placed_texts(const std::string& bytes) {
  std::vector<Placed> out;
  for (std::size_t esc = bytes.find('\x1b'); esc != std::string::npos;) {
    const std::size_t next = bytes.find('\x1b', esc + 1);
    const std::string seq = bytes.substr(esc, next == std::string::npos ? std::string::npos : next - esc);
    const std::size_t h = seq.find('H');
    if (seq.size() > 2 && seq[1] == '[' && h != std::string::npos && seq.find_first_not_of("0123456789;", 2) == h)
      out.push_back({seq.substr(2, h - 2), seq.substr(h + 1)});
    esc = next;
  }
  return out;
}

// Pairs of bytes, each followed by its pause, and nothing else.
bool typed_in_pairs(const std::string& text) {
  if (text.empty() || text.size() % 3 != 0) return false;
  for (std::size_t i = 0; i < text.size(); i += 3)
    if (text[i + 2] != '|' || text[i] == '|' || text[i + 1] == '|') return false;
  return true;
}

// Checks that the texts placed at typed positions are typed and all others
// shown without a pause; the positions' texts are listed in order.
void expect_typing(const std::string& bytes, const std::vector<std::string>& typed,
                   const std::vector<std::string>& shown) {
  std::vector<std::string> seen_typed, seen_shown;
  for (const Placed& p : placed_texts(bytes)) {
    if (p.text.empty()) continue;  // nothing written at that position
    if (p.text.find('|') != std::string::npos) {
      EXPECT_TRUE(typed_in_pairs(p.text)) << "at " << p.at << ": " << p.text;
      seen_typed.push_back(p.at);
    } else {
      seen_shown.push_back(p.at);
    }
  }
  EXPECT_EQ(seen_typed, typed);
  EXPECT_EQ(seen_shown, shown);
}

TEST(FarewellTest, FrameThenTypedLinesThenTheFaceAndExitWithZero) {
  Session r("");
  const int status = terminal::run_until_halt(r.console, [](Console& c) { show_farewell(c); });
  EXPECT_EQ(status, 0);
  // No key is read: the farewell ends on its own.
  EXPECT_EQ(r.in.consumed(), 0u);
  const std::string& b = r.out.bytes();
  EXPECT_TRUE(b.starts_with("\x1b[2J\a" + frame_bytes("0", 5, 5, 12, 28) + "\x1b[?7h"));
  EXPECT_TRUE(b.ends_with("\x1b[5;33m (^_^) \r\n\r\n\r\n\x1b[0m"));
  expect_typing(b, {"7;10", "8;10", "9;10", "10;10", "11;10", "13;10"}, {"5;5", "6;5"});  // the frame's top and left edges
  EXPECT_EQ(count(b, "\a"), 1u);
}

TEST(PrefaceTest, WrongKeyRedrawsWholeWithItsOneBellAndReturnGoesToTheMenu) {
  Session r("x\r");
  EXPECT_EQ(show_preface(r.console).run, &show_preface);
  EXPECT_EQ(show_preface(r.console).run, &main_menu);
  // Each display ends with the key echoed behind the return line.
  const std::string& b = r.out.bytes();
  const std::string once = b.substr(0, (b.size() - 2) / 2);
  EXPECT_EQ(b, once + "x" + once + "\r");

  // The bell comes right after the frame, the title typed over its top row
  // right after the bell; the return line is shown at once, last.
  EXPECT_TRUE(once.starts_with("\x1b[2J" + frame_bytes("36", 1, 1, 23, 39) + "\a\x1b[4;37m\x1b[1;5H"));
  EXPECT_EQ(count(once, "\a"), 1u);
  EXPECT_TRUE(once.ends_with("\x1b[33m\x1b[22;25H" + std::string(texts::PREFACE_RETURN)));
  expect_typing(once,
                {"1;5", "3;5", "4;5", "5;5", "6;5", "8;15", "9;15", "10;15", "11;15", "12;15", "14;5", "15;5", "16;5",
                 "17;5", "19;15", "20;15"},
                {"1;1", "2;1", "22;25"});
}

TEST(RiskKnowledgeTest, OnlyLowerCaseZLeavesAndEachRedrawHasNoBell) {
  Session r("Z\rz");
  EXPECT_EQ(show_risk_knowledge(r.console).run, &show_risk_knowledge);
  EXPECT_EQ(show_risk_knowledge(r.console).run, &show_risk_knowledge);
  EXPECT_EQ(show_risk_knowledge(r.console).run, &main_menu);
  const std::string& b = r.out.bytes();
  const std::string once = b.substr(0, (b.size() - 3) / 3);
  EXPECT_EQ(b, once + "Z" + once + "\r" + once + "z");
  EXPECT_EQ(count(b, "\a"), 0u);
  // The block goes out whole right after the clear and the white, with no
  // positioning and no pause.
  EXPECT_TRUE(once.starts_with("\x1b[2J\x1b[37m" + std::string(texts::KNOWLEDGE_BLOCK) + "\x1b["));
  expect_typing(once, {"19;1", "20;1", "21;1"}, {"23;10"});
}

}  // namespace
}  // namespace dialogue
