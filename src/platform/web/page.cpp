#include "platform/web/page.hpp"

#include <emscripten.h>

#include <string>

#include "terminal/console.hpp"
#include "terminal/sjis_utf8.hpp"

// The page's side of the contract lives on the module object (web/page/run.js):
// pcUpdate(text) (the screen's changes, below), pcOffer(text) (the keys the
// screen takes before each read, one "byte<TAB>label" line each, in UTF-8),
// pcTakeKey() (a queued byte or -1), pcWaitKey() (a promise of the next
// byte), pcPauseOn(), pcEnded(status), pcResult(fields) (a verdict's
// figures, "8,6,73.0,67.0", on show from now), pcResultLeft() (that
// verdict is no longer on show) and pcAnswering() (a consultation has its
// first answer; its verdict, or the run's end, follows).
//
// An update is UTF-8 text, one line each: first
//   "row column bells clears" (the cursor, 1-based; the bells and screen
//   clears since the last update),
// then one line per changed row:
//   "row<TAB>widths<TAB>looks<TAB>characters"
// widths: one digit per column, 1, 2 for the first column of a two-column
// character, 0 for its second; looks: three digits per column, fg + 1,
// bg + 1 (0 the default) and underline + 2 * blink; characters: one per
// character, a blank as a space.

EM_JS(void, pc_page_update, (const char* text), { Module.pcUpdate(UTF8ToString(text)); });

EM_JS(void, pc_page_offer, (const char* text), { Module.pcOffer(UTF8ToString(text)); });

EM_JS(int, pc_page_take_key, (), { return Module.pcTakeKey(); });

EM_ASYNC_JS(int, pc_page_wait_key, (), { return await Module.pcWaitKey(); });

EM_JS(int, pc_page_pause_on, (), { return Module.pcPauseOn() ? 1 : 0; });

EM_JS(void, pc_page_ended, (int status), { Module.pcEnded(status); });

EM_JS(void, pc_page_result, (const char* fields), { Module.pcResult(UTF8ToString(fields)); });

EM_JS(void, pc_page_result_left, (), { Module.pcResultLeft(); });

EM_JS(void, pc_page_answering, (), { Module.pcAnswering(); });

namespace web {

namespace {

using Model = terminal::ScreenModel;

constexpr std::string_view kClear = "\x1b[2J";

// A cell erased and not written since shows its background alone, as on real
// terminals (the model keeps the whole pen it was erased with).
Model::Pen shown_pen(const Model::Cell& c) {
  if (c.code == 0 && !c.right_half) return Model::Pen{-1, c.pen.bg, false, false};
  return c.pen;
}

}  // namespace

PageOutput::PageOutput() {
  // The page starts with the blank screen a fresh model holds.
  for (int row = 1; row <= Model::kRows; ++row)
    for (int column = 1; column <= Model::kColumns; ++column)
      shown_[static_cast<std::size_t>((row - 1) * Model::kColumns + column - 1)] = model_.cell(row, column);
}

void PageOutput::write(std::string_view bytes) {
  if (bytes.empty()) return;
  model_.feed(bytes);
  dirty_ = true;
  for (char c : bytes) bells_ += c == '\a';
  // The console clears with one write of its own.
  for (std::size_t at = bytes.find(kClear); at != std::string_view::npos; at = bytes.find(kClear, at + 1)) ++clears_;
}

void PageOutput::flush() {
  if (!dirty_) return;
  dirty_ = false;
  const terminal::ScreenPos cursor = model_.cursor();
  std::string text = std::to_string(cursor.row) + " " + std::to_string(cursor.column) + " " +
                     std::to_string(bells_) + " " + std::to_string(clears_) + "\n";
  bells_ = clears_ = 0;
  for (int row = 1; row <= Model::kRows; ++row) {
    const auto first = static_cast<std::size_t>((row - 1) * Model::kColumns);
    bool same = true;
    for (int column = 1; column <= Model::kColumns && same; ++column)
      same = shown_[first + static_cast<std::size_t>(column - 1)] == model_.cell(row, column);
    if (same) continue;
    std::string widths, looks, chars;
    for (int column = 1; column <= Model::kColumns; ++column) {
      const Model::Cell& c = model_.cell(row, column);
      shown_[first + static_cast<std::size_t>(column - 1)] = c;
      const Model::Pen pen = shown_pen(c);
      looks += static_cast<char>('0' + pen.fg + 1);
      looks += static_cast<char>('0' + pen.bg + 1);
      looks += static_cast<char>('0' + (pen.underline ? 1 : 0) + (pen.blink ? 2 : 0));
      if (c.right_half) {
        widths += '0';
        continue;
      }
      widths += c.code > 0xFF ? '2' : '1';
      if (c.code == 0) {
        chars += ' ';
        continue;
      }
      // Through the one converter every platform shows the characters with.
      std::string bytes;
      if (c.code > 0xFF) bytes += static_cast<char>(c.code >> 8);
      bytes += static_cast<char>(c.code & 0xFF);
      terminal::SjisToUtf8().convert(bytes, chars);
    }
    text += std::to_string(row) + "\t" + widths + "\t" + looks + "\t" + chars + "\n";
  }
  pc_page_update(text.c_str());
}

void PageResults::keep(const terminal::Result& result) {
  pc_page_result(terminal::result_fields(result).c_str());
  on_show_ = true;
}

void PageResults::answering() { pc_page_answering(); }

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
  screen_.flush();
  // A key typed ahead is taken without giving up control; only an empty
  // queue waits.
  int key = pc_page_take_key();
  if (key < 0) key = pc_page_wait_key();
  if (offered_.find(static_cast<char>(key)) != std::string::npos) results_.left();
  return static_cast<unsigned char>(key);
}

void PagePause::pause_ticks(int count) {
  if (!on_ || count <= 0) return;
  screen_.flush();
  emscripten_sleep(static_cast<unsigned>(count / 100));
}

int run_on_page(const std::function<void(Console&)>& body) {
  PageOutput page;
  PageResults results;
  PageInput in(page, results);
  PagePause pause(page, pc_page_pause_on() != 0);
  // The screen model, like real terminals, leaves the cursor in place on ED 2.
  Console console(page, in, pause, terminal::ConsoleOptions{.home_after_clear = true, .results = &results});
  const int status = terminal::run_until_halt(console, body);
  page.flush();
  // A run ended at the verdict (Ctrl-C) leaves it: a new run starts afresh.
  results.left();
  pc_page_ended(status);
  return status;
}

}  // namespace web

// The page checks every line it reads (stored entries, imported files) with
// the one classifier the console uses, rather than a statement of its own:
// bytes is one line without its "\n"; the answer is terminal::ResultsLine's
// value (0 header, 1 result, 2 not text, 3 not a result).
extern "C" EMSCRIPTEN_KEEPALIVE int pc_classify_results_line(const char* bytes, int length) {
  if (length < 0 || (bytes == nullptr && length > 0)) return static_cast<int>(terminal::ResultsLine::not_text);
  return static_cast<int>(
      terminal::classify_results_line(std::string_view(bytes, static_cast<std::size_t>(length))));
}

// The page reads an imported file's lines through the program's own reader,
// as the console reads a file: bytes is one line without its "\n"; place
// is 1 for the file's first line plus 2 for its last. The answer is
// terminal::ResultsLine's value (4 a blank last line, which is nothing); for
// a result, bytes then holds it in the one spelling the program writes,
// ended by a 0 (room must hold it: a result is under 64 bytes).
extern "C" EMSCRIPTEN_KEEPALIVE int pc_read_results_line(char* bytes, int length, int room, int place) {
  if (length < 0 || (bytes == nullptr && length > 0)) return static_cast<int>(terminal::ResultsLine::not_text);
  const terminal::ReadLine read = terminal::read_results_line(
      std::string_view(bytes, static_cast<std::size_t>(length)), {.first = (place & 1) != 0, .last = (place & 2) != 0});
  if (read.kind != terminal::ResultsLine::result) return static_cast<int>(read.kind);
  if (read.result.size() >= static_cast<std::size_t>(room)) return static_cast<int>(terminal::ResultsLine::not_text);
  read.result.copy(bytes, read.result.size());
  bytes[read.result.size()] = '\0';
  return static_cast<int>(read.kind);
}

// The page says each score's range beside its name on paper, as the program
// has it: score is 0 for the hypertrophy score, 1 for the cancer score (their
// order in a results line); end is 0 for the lowest, 1 for the highest. Any
// other question is answered -1.
extern "C" EMSCRIPTEN_KEEPALIVE int pc_score_range(int score, int end) {
  if (end == 0 && (score == 0 || score == 1)) return terminal::kLowestScore;
  if (end != 1) return -1;
  return score == 0 ? terminal::kHighestHypertrophy : score == 1 ? terminal::kHighestCancer : -1;
}
