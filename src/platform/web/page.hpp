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
#include <string>
#include <string_view>

#include "terminal/console.hpp"
#include "terminal/result.hpp"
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

// Offers each verdict's result to the page, which keeps it only when asked,
// for as long as the verdict is on show.
class PageResults : public terminal::ResultSink {
 public:
  void keep(const terminal::Result& result) override;
  void answering() override;
  // The verdict has been left: the page withdraws its offer.
  void left();

 private:
  bool on_show_ = false;
};

// One queued key per call, in the order typed; with none queued, shows the
// screen and waits for the next without blocking the page. The page never
// ends its input. The screen's offered keys become the key pad's live
// buttons and their labels. Taking one of them leaves a verdict on show (its
// t and w; any other key only repeats its prompt), so the results hear of it.
class PageInput : public terminal::Input {
 public:
  PageInput(PageOutput& screen, PageResults& results) : screen_(screen), results_(results) {}
  std::optional<unsigned char> read_byte() override;
  void offer(terminal::KeyOffers offers) override;

 private:
  PageOutput& screen_;
  PageResults& results_;
  std::string offered_;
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
