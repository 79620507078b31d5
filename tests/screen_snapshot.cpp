// The console side of the browser tests: runs the whole dialogue in memory on
// the keys read from standard input (then the end of input, which halts it),
// draws the output on an emulated 80x25 terminal and prints what that shows as
// one line of JSON:
//   {"status":0,"bells":2,"pause_ms":1230,"cursor":[row,column],
//    "rows":["...", ...25],
//    "looks":["80*-1/-1/0/0", ...25]}
// Each looks entry lists runs of cells as count*fg/bg/underline/blink, with
// colours as palette indices (-1: the default). The right half of a wide
// character looks like its left half. A cell erased and not written since
// shows only its background, as on real terminals (libvterm and the screen
// model keep the whole pen of the erase in it; the page draws the background
// alone too). pause_ms is the typewriter pauses' nominal time, 1000 ticks to
// 10 ms. web/tests builds the same from the page's window.pcScreen().
#include <iostream>
#include <iterator>
#include <string>

#include "support/vterm_screen.hpp"

namespace {

std::string json_string(const std::string& utf8) {
  std::string out = "\"";
  for (const char ch : utf8) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20) {
      static const char kHex[] = "0123456789abcdef";
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

std::string look_code(const testing_support::CellLook& l) {
  if (l.erased) return "-1/" + std::to_string(l.bg) + "/0/0";
  return std::to_string(l.fg) + "/" + std::to_string(l.bg) + "/" + (l.underline ? "1" : "0") + "/" +
         (l.blink ? "1" : "0");
}

std::string row_looks(const testing_support::VtermScreen& s, int row) {
  std::string out, run;
  int count = 0;
  std::string last;
  for (int col = 1; col <= s.columns(); ++col) {
    testing_support::CellLook l = s.look(row, col);
    if (l.right_half && col > 1) l = s.look(row, col - 1);
    const std::string code = look_code(l);
    if (count > 0 && code != last) {
      out += (out.empty() ? "" : " ") + std::to_string(count) + "*" + last;
      count = 0;
    }
    last = code;
    ++count;
  }
  return out + (out.empty() ? "" : " ") + std::to_string(count) + "*" + last;
}

}  // namespace

int main() {
  const std::string keys((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  const testing_support::MemoryRun run = testing_support::run_in_memory(keys);
  testing_support::VtermScreen screen(25, 80);
  screen.feed(run.utf8);

  std::string json = "{\"status\":" + std::to_string(run.status) + ",\"bells\":" + std::to_string(screen.bells());
  json += ",\"pause_ms\":" + std::to_string(run.pause_ticks / 100);
  const testing_support::Cell cursor = screen.cursor();
  json += ",\"cursor\":[" + std::to_string(cursor.row) + "," + std::to_string(cursor.column) + "]";
  json += ",\"rows\":[";
  for (int r = 1; r <= screen.rows(); ++r) json += (r > 1 ? "," : "") + json_string(screen.row_text(r));
  json += "],\"looks\":[";
  for (int r = 1; r <= screen.rows(); ++r) json += (r > 1 ? ",\"" : "\"") + row_looks(screen, r) + "\"";
  json += "]}\n";
  std::cout << json;
  return 0;
}
