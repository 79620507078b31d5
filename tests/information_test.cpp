// The preface, the knowledge screen and the farewell through the built program.
#include <gtest/gtest.h>

#include <string>

#include "support/count.hpp"
#include "support/expected_bytes.hpp"
#include "support/program.hpp"
#include "support/sjis.hpp"
#include "texts/farewell.hpp"
#include "texts/knowledge.hpp"
#include "texts/main_menu.hpp"
#include "texts/preface.hpp"

namespace {

using testing_support::count;
using testing_support::frame_bytes;
using testing_support::PtyProgram;
using testing_support::run_piped;
using testing_support::sjis;

// A typed text through a pipe: no pauses, and an odd last byte left out.
std::string typed(const std::string& sgr, int row, int col, std::string_view text) {
  return "\x1b[" + sgr + "m\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H" +
         std::string(text.substr(0, text.size() / 2 * 2));
}

const std::string kMenuPrompt = sjis("検索Ｎｏ．を入力して下さい。 ");
const std::string kMenuStart = "\x1b[2J\x1b[?25h\x1b[2J";
const std::string kReturnLine = "\x1b[33m\x1b[22;25H" + sjis("ﾘﾀｰﾝ･ｷｰ･ｲﾝ menu 戻り ");
const std::string kKnowledgeStart = "\x1b[2J\x1b[37m\r\n                " + sjis("危険因子の知識");
const std::string kKnowledgePrompt = "\x1b[0m\x1b[23;10H" + sjis("ＭＥＮＵ戻りは z を入力  ");

TEST(FarewellProgramTest, KeyFourDrawsTheFarewellAndExitsWithZero) {
  auto run = run_piped("4");
  const std::string expected =
      "\x1b[2J\a" + frame_bytes("0", 5, 5, 12, 28) + "\x1b[?7h" +
      typed("36", 7, 10, texts::FAREWELL_LINE_7) + typed("36", 8, 10, texts::FAREWELL_LINE_8) +
      typed("36", 9, 10, texts::FAREWELL_LINE_9) + typed("36", 10, 10, texts::FAREWELL_LINE_10) +
      typed("36", 11, 10, texts::FAREWELL_LINE_11) + typed("37", 13, 10, texts::FAREWELL_LINE_13) +
      "\x1b[5;33m (^_^) \r\n\r\n\r\n\x1b[0m";
  const std::size_t menu_end = run.out.find(kMenuPrompt);
  ASSERT_NE(menu_end, std::string::npos);
  EXPECT_EQ(run.out.substr(menu_end + kMenuPrompt.size()), expected);
  EXPECT_TRUE(run.ending.exited);
  EXPECT_EQ(run.ending.status, 0);
  EXPECT_EQ(run.err, "");
}

TEST(PrefaceProgramTest, WrongKeyRedrawsThePrefaceAndReturnGoesBackToTheMenu) {
  auto run = run_piped("1x\r");
  // Two prefaces, each with its one bell, and two menus; no other bell.
  EXPECT_EQ(count(run.out, "\x1b[4;37m\x1b[1;5H"), 2u);
  EXPECT_EQ(count(run.out, "\a"), 2u);
  EXPECT_EQ(count(run.out, kMenuPrompt), 2u);
  // The wrong key is echoed, then the preface starts over; Return leads
  // straight into the menu.
  EXPECT_NE(run.out.find(kReturnLine + "x\x1b[2J" + frame_bytes("36", 1, 1, 23, 39) + "\a"), std::string::npos);
  EXPECT_NE(run.out.find(kReturnLine + "\r" + kMenuStart), std::string::npos);
  EXPECT_TRUE(run.out.ends_with(kMenuPrompt));
  EXPECT_TRUE(run.ending.exited);
  EXPECT_EQ(run.ending.status, 0);
}

TEST(RiskKnowledgeProgramTest, OnlyLowerCaseZGoesBackToTheMenu) {
  auto run = run_piped("3Z\rz");
  EXPECT_EQ(count(run.out, std::string(texts::KNOWLEDGE_BLOCK)), 3u);
  EXPECT_EQ(count(run.out, "\a"), 0u);
  EXPECT_NE(run.out.find(kKnowledgePrompt + "Z" + kKnowledgeStart), std::string::npos);
  EXPECT_NE(run.out.find(kKnowledgePrompt + "\r" + kKnowledgeStart), std::string::npos);
  EXPECT_NE(run.out.find(kKnowledgePrompt + "z" + kMenuStart), std::string::npos);
  EXPECT_TRUE(run.out.ends_with(kMenuPrompt));
  EXPECT_EQ(run.ending.status, 0);
}

TEST(PrefaceTerminalTest, ReturnTypedDuringTheTypewriterIsKeptForTheEnd) {
  PtyProgram p;
  ASSERT_TRUE(p.wait_for(kMenuPrompt));
  p.send("1");
  // The first prose line has begun, so the preface is still being typed.
  ASSERT_TRUE(p.wait_for("\x1b[37m\x1b[3;5H")) << p.output();
  ASSERT_EQ(p.output().find(kReturnLine), std::string::npos) << "typed too fast to test";
  p.send("\r");
  // Nothing comes between the return line and the menu but the echo.
  ASSERT_TRUE(p.wait_for(kReturnLine + "\r\x1b[2J\x1b[H\x1b[?25h")) << p.output();
  p.wait_for_count(kMenuPrompt, 2, std::chrono::seconds(2));
  EXPECT_EQ(count(p.output(), kMenuPrompt), 2u);
  EXPECT_EQ(count(p.output(), "\a"), 1u);
  p.send("\x03");
  auto end = p.wait_exit();
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.status, 0);
}

}  // namespace
