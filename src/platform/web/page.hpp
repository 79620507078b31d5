// The web backend: the page's terminal as a Console. Bytes go to xterm.js,
// keys come from the page's queue, and both the key wait and the typewriter
// pause hand control back to the browser (ASYNCIFY), so the page draws and
// takes keys while the screens run as straight-line code.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "terminal/console.hpp"
#include "terminal/result.hpp"

namespace web {

using terminal::Console;

// Hands each write to the page's terminal at once.
class PageOutput : public terminal::Output {
 public:
  void write(std::string_view bytes) override;
};

// Offers each verdict's result to the page, which keeps it only when asked,
// for as long as the verdict is on show.
class PageResults : public terminal::ResultSink {
 public:
  void keep(const terminal::Result& result) override;
  // The verdict has been left: the page withdraws its offer.
  void left();

 private:
  bool on_show_ = false;
};

// One queued key per call, in the order typed; with none queued, waits for
// the next without blocking the page. The page never ends its input. The
// screen's offered keys become the key pad's live buttons and their labels.
// Taking one of them leaves a verdict on show (its t and w; any other key
// only repeats its prompt), so the results hear of it.
class PageInput : public terminal::Input {
 public:
  explicit PageInput(PageResults& results) : results_(results) {}
  std::optional<unsigned char> read_byte() override;
  void offer(terminal::KeyOffers offers) override;

 private:
  PageResults& results_;
  std::string offered_;
};

// The console's pace, 1000 ticks to 10 ms, as a wait that lets the page draw;
// with the pause switched off (?pause=0) it takes no time at all.
class PagePause : public terminal::Pause {
 public:
  explicit PagePause(bool on) : on_(on) {}
  void pause_ticks(int count) override;

 private:
  bool on_;
};

// Runs body on the page's terminal until it halts, then tells the page the
// run has ended, with its status, and returns that status. The output is
// converted to UTF-8, so the page shows what a UTF-8 terminal shows.
int run_on_page(const std::function<void(Console&)>& body);

}  // namespace web
