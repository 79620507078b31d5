#include "platform/web/page.hpp"

#include <emscripten.h>

#include <string>

#include "terminal/console.hpp"
#include "terminal/sjis_utf8.hpp"

// The page's side of the contract lives on the module object (web/page.js):
// pcWrite(bytes), pcOffer(text) (the keys the screen takes before each read,
// one "byte<TAB>label" line each, in UTF-8), pcTakeKey() (a queued byte or
// -1), pcWaitKey() (a promise of the next byte), pcPauseOn(), pcEnded(status),
// pcResult(fields) (a verdict's figures, "8,6,73.0,67.0", on show from now)
// and pcResultLeft() (that verdict is no longer on show).

EM_JS(void, pc_page_write, (const char* bytes, int size), {
  Module.pcWrite(HEAPU8.slice(bytes, bytes + size));
});

EM_JS(void, pc_page_offer, (const char* text), { Module.pcOffer(UTF8ToString(text)); });

EM_JS(int, pc_page_take_key, (), { return Module.pcTakeKey(); });

EM_ASYNC_JS(int, pc_page_wait_key, (), { return await Module.pcWaitKey(); });

EM_JS(int, pc_page_pause_on, (), { return Module.pcPauseOn() ? 1 : 0; });

EM_JS(void, pc_page_ended, (int status), { Module.pcEnded(status); });

EM_JS(void, pc_page_result, (const char* fields), { Module.pcResult(UTF8ToString(fields)); });

EM_JS(void, pc_page_result_left, (), { Module.pcResultLeft(); });

namespace web {

void PageOutput::write(std::string_view bytes) {
  if (!bytes.empty()) pc_page_write(bytes.data(), static_cast<int>(bytes.size()));
}

void PageResults::keep(const terminal::Result& result) {
  pc_page_result(terminal::result_fields(result).c_str());
  on_show_ = true;
}

void PageResults::left() {
  if (!on_show_) return;
  on_show_ = false;
  pc_page_result_left();
}

void PageInput::offer(terminal::KeyOffers offers) {
  offered_.clear();
  std::string text;
  terminal::SjisToUtf8 labels;
  for (const terminal::KeyOffer& o : offers) {
    offered_ += static_cast<char>(o.key);
    text += std::to_string(o.key);
    text += '\t';
    labels.convert(o.label, text);
    text += '\n';
  }
  pc_page_offer(text.c_str());
}

std::optional<unsigned char> PageInput::read_byte() {
  // A key typed ahead is taken without giving up control; only an empty
  // queue waits.
  int key = pc_page_take_key();
  if (key < 0) key = pc_page_wait_key();
  if (offered_.find(static_cast<char>(key)) != std::string::npos) results_.left();
  return static_cast<unsigned char>(key);
}

void PagePause::pause_ticks(int count) {
  if (!on_ || count <= 0) return;
  emscripten_sleep(static_cast<unsigned>(count / 100));
}

int run_on_page(const std::function<void(Console&)>& body) {
  PageOutput page;
  terminal::Utf8Output out(page);
  PageResults results;
  PageInput in(results);
  PagePause pause(pc_page_pause_on() != 0);
  // xterm.js leaves the cursor in place on ED 2, as real terminals do.
  Console console(out, in, pause, terminal::ConsoleOptions{.home_after_clear = true, .results = &results});
  const int status = terminal::run_until_halt(console, body);
  // A run ended at the verdict (Ctrl-C) leaves it: a new run starts afresh.
  results.left();
  pc_page_ended(status);
  return status;
}

}  // namespace web
