// The preface, the farewell and the knowledge screen, run in memory: every
// byte in order, with each typewriter pause marked as "|".
#include <gtest/gtest.h>

#include <string>

#include "dialogue/screens.hpp"
#include "terminal/helpers.hpp"
#include "support/memory_io.hpp"
#include "texts/farewell.hpp"
#include "texts/knowledge.hpp"
#include "texts/main_menu.hpp"
#include "texts/preface.hpp"

namespace dialogue {
namespace {

using terminal::Console;
using terminal::CountingPause;
using terminal::DisplayAttr;
using terminal::MemoryOutput;
using terminal::ScreenPos;
using terminal::ScriptInput;
using terminal::SjisText;

using Session = terminal::MemoryConsole;

// The bytes the helpers give for one call, pauses marked the same way; the
// helpers' own bytes are checked beside them.
struct Expected {
  MemoryOutput out;
  ScriptInput in{""};
  CountingPause pause{&out};
  Console console{out, in, pause};

  Expected& typed(const DisplayAttr& attr, ScreenPos pos, SjisText text) {
    terminal::type_at(console, attr, pos, text);
    return *this;
  }
  Expected& shown(const DisplayAttr& attr, ScreenPos pos, SjisText text) {
    terminal::show_at(console, attr, pos, text);
    return *this;
  }
  Expected& frame(const DisplayAttr& attr, ScreenPos pos, int h, int w) {
    terminal::draw_star_frame(console, attr, pos, h, w);
    return *this;
  }
  Expected& raw(std::string_view bytes) {
    out.write(bytes);
    return *this;
  }
  std::string bytes() const { return out.bytes(); }
};

std::string preface_bytes() {
  Expected e;
  e.raw("\x1b[2J").frame(36, {1, 1}, 23, 39).raw("\a").typed({4, 37}, {1, 5}, texts::MENU_TITLE);
  e.typed(37, {3, 5}, texts::PREFACE_LINE_3).typed(37, {4, 5}, texts::PREFACE_LINE_4);
  e.typed(37, {5, 5}, texts::PREFACE_LINE_5).typed(37, {6, 5}, texts::PREFACE_LINE_6);
  e.typed(36, {8, 15}, texts::PREFACE_LINE_8).typed(36, {9, 15}, texts::PREFACE_LINE_9);
  e.typed(36, {10, 15}, texts::PREFACE_LINE_10).typed(36, {11, 15}, texts::PREFACE_LINE_11);
  e.typed(36, {12, 15}, texts::PREFACE_LINE_12);
  e.typed(37, {14, 5}, texts::PREFACE_LINE_14).typed(37, {15, 5}, texts::PREFACE_LINE_15);
  e.typed(37, {16, 5}, texts::PREFACE_LINE_16).typed(37, {17, 5}, texts::PREFACE_LINE_17);
  e.typed(33, {19, 15}, texts::PREFACE_LINE_19).typed(33, {20, 15}, texts::PREFACE_LINE_20);
  e.shown(33, {22, 25}, texts::PREFACE_RETURN);
  return e.bytes();
}

std::string knowledge_bytes() {
  Expected e;
  e.raw("\x1b[2J\x1b[37m").raw(texts::KNOWLEDGE_BLOCK);
  e.typed(33, {19, 1}, texts::KNOWLEDGE_CLOSING_1);
  e.typed(33, {20, 1}, texts::KNOWLEDGE_CLOSING_2);
  e.typed(33, {21, 1}, texts::KNOWLEDGE_CLOSING_3);
  e.shown(0, {23, 10}, texts::KNOWLEDGE_PROMPT);
  return e.bytes();
}

TEST(FarewellTest, WholeStreamThenExitWithZero) {
  Session r("");
  const int status = terminal::run_until_halt(r.console, [](Console& c) { show_farewell(c); });
  EXPECT_EQ(status, 0);

  Expected e;
  e.raw("\x1b[2J\a").frame(0, {5, 5}, 12, 28);
  e.raw("\x1b").raw(texts::CONTROL_B);
  e.typed(36, {7, 10}, texts::FAREWELL_LINE_7).typed(36, {8, 10}, texts::FAREWELL_LINE_8);
  e.typed(36, {9, 10}, texts::FAREWELL_LINE_9).typed(36, {10, 10}, texts::FAREWELL_LINE_10);
  e.typed(36, {11, 10}, texts::FAREWELL_LINE_11).typed(37, {13, 10}, texts::FAREWELL_LINE_13);
  e.raw("\x1b[5;33m (^_^) \r\n\r\n\r\n\x1b[0m");
  EXPECT_EQ(r.out.bytes(), e.bytes());
  // No key is read: the farewell ends on its own.
  EXPECT_EQ(r.in.consumed(), 0u);
}

TEST(PrefaceTest, WrongKeyRedrawsWholeWithItsOneBellAndReturnGoesToTheMenu) {
  Session r("x\r");
  EXPECT_EQ(show_preface(r.console).run, &show_preface);
  EXPECT_EQ(show_preface(r.console).run, &main_menu);
  // Each display ends with the key echoed behind the return line.
  EXPECT_EQ(r.out.bytes(), preface_bytes() + "x" + preface_bytes() + "\r");
}

TEST(PrefaceTest, BellFollowsTheFrameAndTheTitleIsTypedOverItsTopRow) {
  const std::string p = preface_bytes();
  const std::size_t bell = p.find('\a');
  ASSERT_NE(bell, std::string::npos);
  EXPECT_EQ(p.find('\a', bell + 1), std::string::npos);
  // The last frame piece comes right before the bell, the title right after.
  EXPECT_EQ(p.substr(bell - 2, 2), terminal::FRAME_CORNER);
  EXPECT_EQ(p.substr(bell + 1, 13), "\x1b[4;37m\x1b[1;5H");
  // The return line is written at once, as the very last thing.
  EXPECT_TRUE(p.ends_with(std::string("\x1b[33m\x1b[22;25H") + std::string(texts::PREFACE_RETURN)));
}

TEST(RiskKnowledgeTest, OnlyLowerCaseZLeavesAndEachRedrawHasNoBell) {
  Session r("Z\rz");
  EXPECT_EQ(show_risk_knowledge(r.console).run, &show_risk_knowledge);
  EXPECT_EQ(show_risk_knowledge(r.console).run, &show_risk_knowledge);
  EXPECT_EQ(show_risk_knowledge(r.console).run, &main_menu);
  const std::string k = knowledge_bytes();
  EXPECT_EQ(r.out.bytes(), k + "Z" + k + "\r" + k + "z");
  EXPECT_EQ(k.find('\a'), std::string::npos);
  // The block starts right after the clear and the white, with no positioning.
  EXPECT_TRUE(k.starts_with("\x1b[2J\x1b[37m\r\n"));
}

}  // namespace
}  // namespace dialogue
