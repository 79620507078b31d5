/*
 * Turns screen operations into bytes for an Output and takes keys one at a time from an Input.
 * Drawing calls keep no record of cursor or attribute, so what is in force depends on the order of
 * the calls. Every key read goes through read_key, where an interrupt or ended input throws Halt;
 * run_until_halt catches it and turns it into the run's status. The counters live as long as the
 * Console and are not cleared between runs.
 */
#include "terminal/console.hpp"

#include <cmath>
#include <cstdio>

#include "terminal/result.hpp"

namespace terminal {

namespace {

constexpr char kEsc = '\x1b';

std::string csi(std::string_view params, char final_byte) {
  std::string s;
  s.reserve(params.size() + 3);
  s += kEsc;
  s += '[';
  s += params;
  s += final_byte;
  return s;
}

// A count of 1 is left out, as ECMA-48 allows.
std::string csi_count(int n, char final_byte) {
  return csi(n == 1 ? std::string() : format_integer(n), final_byte);
}

bool echoes(unsigned char byte) { return (byte >= 0x20 && byte <= 0x7E) || byte == '\r'; }

}  // namespace

std::string format_integer(long value) { return std::to_string(value); }

// Fixed point with up to eight decimals, trailing zeros cut: 45.5 prints as 45.50000000 and
// becomes 45.5, while 46 is cut back to the point and keeps one zero, 46.0.
std::string format_float(double value) {
  if (value == 0.0) return "0.0";
  if (!std::isfinite(value)) return std::isnan(value) ? "nan" : (value < 0 ? "-inf" : "inf");
  // The largest double has 309 digits before the point; with sign, point and eight decimals it
  // still fits.
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.8f", value);
  std::string s = buf;
  std::size_t last = s.find_last_not_of('0');
  if (s[last] == '.') ++last;  // one decimal always stays
  s.erase(last + 1);
  return s;
}

Console::Console(Output& out, Input& in, Pause& pause, ConsoleOptions options)
    : out_(out), in_(in), pause_(pause), options_(options) {}

void Console::clear_screen() {
  out_.write(options_.home_after_clear ? "\x1b[2J\x1b[H" : "\x1b[2J");
}

// Row 0 with column 0 means home, sent without numbers; any other pair is sent as given,
// unchecked.
void Console::move_cursor(int row, int column) {
  if (row == 0 && column == 0) {
    out_.write(csi("", 'H'));
    return;
  }
  out_.write(csi(format_integer(row) + ";" + format_integer(column), 'H'));
}

void Console::cursor_down(int n) { out_.write(csi_count(n, 'B')); }

void Console::cursor_left(int n) { out_.write(csi_count(n, 'D')); }

void Console::set_attribute(const DisplayAttr& attr) {
  std::string params;
  for (const int* p = attr.begin(); p != attr.end(); ++p) {
    if (p != attr.begin()) params += ';';
    params += format_integer(*p);
  }
  out_.write(csi(params, 'm'));
}

void Console::put_byte(int code) {
  if (code > 255) {
    // High byte first, so 0x8199 goes out as 81 99, in a single write that keeps the double-byte
    // character together.
    const char pair[2] = {static_cast<char>((code >> 8) & 0xFF), static_cast<char>(code & 0xFF)};
    out_.write(std::string_view(pair, 2));
    return;
  }
  const char byte = static_cast<char>(code & 0xFF);
  out_.write(std::string_view(&byte, 1));
}

void Console::new_line() { out_.write("\r\n"); }

void Console::beep() { out_.write("\a"); }

void Console::write_term(SjisText text) {
  if (!text.empty()) out_.write(text);
}

void Console::write_term(int value) { out_.write(format_integer(value)); }

void Console::write_term(double value) { out_.write(format_float(value)); }

void Console::write_term(Name name) { write_term(SjisText(name.chars)); }

int Console::read_key(KeyOffers offers) {
  in_.offer(offers);
  std::optional<unsigned char> byte = in_.read_byte();
  // halt throws, so the dereference below is reached only with a byte in hand.
  if (!byte || *byte == kInterrupt) halt(0);
  return *byte;
}

int Console::read_key_echo(KeyOffers offers) {
  const int key = read_key(offers);
  // Only a printable character or Return is shown: no key may send the
  // terminal a control sequence or half of a double-byte character.
  if (echoes(static_cast<unsigned char>(key))) put_byte(key);
  return key;
}

int Console::read_key_silent(KeyOffers offers) { return read_key(offers); }

bool Console::set_counter(int index, std::int32_t value) {
  if (index < 0 || index >= kCounters) return false;
  counters_[static_cast<std::size_t>(index)] = value;
  return true;
}

std::int32_t Console::read_counter(int index) const {
  if (index < 0 || index >= kCounters) return 0;
  return counters_[static_cast<std::size_t>(index)];
}

void Console::pause_ticks(int count) { pause_.pause_ticks(count); }

// Only the low eight bits are kept: 256 becomes 0 and -1 becomes 255.
void Console::halt(int status) { throw Halt{status & 0xFF}; }

int run_until_halt(Console& console, const std::function<void(Console&)>& body) {
  try {
    body(console);
  } catch (const Halt& h) {
    return h.status;
  }
  return 0;
}

void Console::keep_result(const Result& result) {
  if (options_.results != nullptr) options_.results->keep(result);
}

void Console::answering() {
  if (options_.results != nullptr) options_.results->answering();
}

}  // namespace terminal
