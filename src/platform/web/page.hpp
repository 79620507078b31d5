// The web backend: the page's screen as a Console. The bytes feed the same
// screen model that repaints the console, and the page gets the cells that
// changed after each run of output; keys come from the page's queue, and both
// the key wait and the typewriter pause hand control back to the browser
// (ASYNCIFY), so the page draws and takes keys while the screens run as
// straight-line code.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string_view>

#include "terminal/console.hpp"
#include "terminal/screen_model.hpp"

namespace web {

using terminal::Console;

// Keeps the screen as the program draws it and hands the page what changed,
// when asked: at each key wait, pause and end, not at every write.
class PageOutput : public terminal::Output {
 public:
  PageOutput();
  void write(std::string_view bytes) override;
  void flush();

 private:
  using Cell = terminal::ScreenModel::Cell;
  terminal::ScreenModel model_;
  // The cells as the page last got them.
  std::array<Cell, terminal::ScreenModel::kRows * terminal::ScreenModel::kColumns> shown_{};
  bool dirty_ = false;
  int bells_ = 0;
  int clears_ = 0;
};

// One queued key per call, in the order typed; with none queued, shows the
// screen and waits for the next without blocking the page. The page never
// ends its input. The screen's offered keys become the key pad's live
// buttons and their labels.
class PageInput : public terminal::Input {
 public:
  explicit PageInput(PageOutput& screen) : screen_(screen) {}
  std::optional<unsigned char> read_byte() override;
  void offer(terminal::KeyOffers offers) override;

 private:
  PageOutput& screen_;
};

// The console's pace, 1000 ticks to 10 ms, as a wait that shows the screen
// so far and lets the page draw; with the pause switched off (?pause=0) it
// takes no time at all.
class PagePause : public terminal::Pause {
 public:
  PagePause(PageOutput& screen, bool on) : screen_(screen), on_(on) {}
  void pause_ticks(int count) override;

 private:
  PageOutput& screen_;
  bool on_;
};

// Runs body on the page until it halts, shows the last screen, tells the
// page the run has ended, with its status, and returns that status.
int run_on_page(const std::function<void(Console&)>& body);

}  // namespace web
