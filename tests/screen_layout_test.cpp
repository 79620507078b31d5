// The screens as a user sees them: the program's output drawn on an emulated
// 80x25 terminal and checked cell by cell.
#include <gtest/gtest.h>

#include "support/colours.hpp"
#include "support/vterm_screen.hpp"

namespace {

using namespace testing_support::colours;
using testing_support::blank;
using testing_support::Cell;
using testing_support::expect_shows;
using testing_support::Look;
using testing_support::run_in_memory;
using testing_support::show_run;
using testing_support::shows_frame;
using testing_support::StarFrame;
using testing_support::VtermScreen;


TEST(ScreenLayoutTest, MainMenuAsDrawn) {
  VtermScreen s;
  show_run(s, "");
  EXPECT_TRUE(shows_frame(s, StarFrame{{1, 1}, 23, 39, Look{.fg = kCyan, .underline = false}}));
  // The title's underline is never switched off, so it carries on under the
  // items and the prompt.
  expect_shows(s, {
      {5, 25, "前立腺肥大・癌の入・退院ステージの診断法 ", {.fg = kWhite, .underline = true}},
      {8, 25, "1  まえがき ", {.fg = kWhite, .underline = true}},
      {10, 25, "2  前立腺肥大症か？，癌か？ の診断 ", {.fg = kWhite}},
      {12, 25, "3  診断関連疾病の危険因子の知識 ", {.fg = kWhite}},
      {15, 25, "4  終   了 ", {.fg = kWhite}},
      {20, 30, "検索Ｎｏ．を入力して下さい。 ", {.fg = kYellow, .underline = true}},
  });
  for (int row : {2, 4, 6, 7, 9, 11, 13, 14, 16, 17, 18, 19, 21, 22}) EXPECT_TRUE(blank(s, row, 3, 76));
  EXPECT_TRUE(blank(s, 5, 3, 24));
  EXPECT_TRUE(blank(s, 20, 59, 76));
  EXPECT_TRUE(blank(s, 24, 1, 80));
  EXPECT_TRUE(blank(s, 23, 79, 80));
  EXPECT_EQ(s.cursor(), (Cell{20, 59}));
  EXPECT_TRUE(s.cursor_visible());
  EXPECT_EQ(s.bells(), 0);
}

TEST(ScreenLayoutTest, WrongKeyAtMainMenuRingsOnceAndDrawsTheSameScreen) {
  VtermScreen fresh;
  show_run(fresh, "");
  // Read without echo: not even a printable key may leave a mark.
  for (std::string_view key : {"x", "\r", "0", "5", " ", "\x80", "\x1b"}) {
    VtermScreen again;
    const auto run = run_in_memory(key);
    again.feed(run.utf8);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(again.bells(), 1) << int(key[0]);
    EXPECT_EQ(again.snapshot(), fresh.snapshot()) << int(key[0]) << "\n" << again.dump();
  }
}

TEST(ScreenLayoutTest, CheckerReportsWhatIsWrong) {
  // The checks themselves must fail on a wrong screen, or they prove nothing.
  VtermScreen s;
  s.feed("\x1b[2J\x1b[H\x1b[4;33m\x1b[2;3HＡＢc\x1b[0m");
  EXPECT_TRUE(testing_support::shows(s, {2, 3, "ＡＢc", {.fg = kYellow, .underline = true}}));
  EXPECT_FALSE(testing_support::shows(s, {2, 3, "ＡＢd"}));
  EXPECT_FALSE(testing_support::shows(s, {2, 4, "ＡＢc"}));
  EXPECT_FALSE(testing_support::shows(s, {2, 3, "ＡＢc", {.fg = kWhite}}));
  EXPECT_FALSE(testing_support::shows(s, {2, 3, "ＡＢc", {.underline = false}}));
  EXPECT_TRUE(testing_support::looks(s, 2, 3, 7, {.fg = kYellow, .underline = true}));
  EXPECT_FALSE(testing_support::looks(s, 2, 3, 8, {.underline = true}));
  EXPECT_TRUE(blank(s, 2, 1, 2));
  EXPECT_FALSE(blank(s, 2, 1, 3));
  EXPECT_FALSE(shows_frame(s, StarFrame{{1, 1}, 3, 3}));
}

}  // namespace
