/*
 * Feeds terminal output into a libvterm emulator and checks the cells that result. feed() changes
 * the screen, while text(), look() and cursor() read it back, turning 1-based positions into
 * libvterm's 0-based ones. The checks are built on those three and put what was found into the
 * failure message. Bells and cursor visibility arrive through callbacks during feed().
 * run_in_memory() produces the bytes by running the dialogue against scripted keys, and the
 * show_run functions feed them to a screen.
 */
#include "support/vterm_screen.hpp"

#include <vterm.h>

#include <cstdio>
#include <stdexcept>

#include "dialogue/screens.hpp"
#include "support/memory_io.hpp"
#include "terminal/own_colours.hpp"
#include "terminal/sjis_utf8.hpp"

namespace testing_support {

namespace {

// What libvterm stores in chars[0] of the cell to the right of a wide character. It is no code
// point and must never reach append_utf8.
constexpr std::uint32_t kWideRightHalf = 0xFFFFFFFFu;

// Picks the sequence length by the size of cp, then emits six bits per continuation byte: U+3042
// becomes E3 81 82.
void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The reverse of append_utf8 for well-formed text: the lead byte gives the length and its own
// bits, and each further byte adds six. E3 81 82 goes 3, then 0xC1, then 0x3042. A sequence cut
// off by the end of the text is not read past it.
std::vector<std::uint32_t> code_points(std::string_view utf8) {
  std::vector<std::uint32_t> cps;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    const int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    std::uint32_t cp = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
    for (int k = 1; k < n && i + k < utf8.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    cps.push_back(cp);
    i += static_cast<std::size_t>(n);
  }
  return cps;
}

int colour_index(const VTermColor& c, bool background) {
  // Tested first because libvterm marks a default colour with a flag beside its RGB or indexed
  // type; the later tests would report that type instead.
  if (background ? VTERM_COLOR_IS_DEFAULT_BG(&c) : VTERM_COLOR_IS_DEFAULT_FG(&c)) return -1;
  if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
  return -2;  // an RGB colour: the program never sends one
}

// Only the parts a check asks for are named, so an empty Look adds nothing to the message.
std::string describe(const Look& l) {
  std::string s;
  if (l.fg) s += " fg=" + std::to_string(*l.fg);
  if (l.bg) s += " bg=" + std::to_string(*l.bg);
  if (l.underline) s += std::string(" underline=") + (*l.underline ? "on" : "off");
  if (l.blink) s += std::string(" blink=") + (*l.blink ? "on" : "off");
  return s;
}

// Bold, right_half and erased are left out, so snapshot(), which is built on this, does not
// reflect them either.
std::string describe(const CellLook& l) {
  return " fg=" + std::to_string(l.fg) + " bg=" + std::to_string(l.bg) + " underline=" + (l.underline ? "on" : "off") +
         " blink=" + (l.blink ? "on" : "off") + " width=" + std::to_string(l.width);
}

// An empty field accepts any value: a Look with only fg=3 matches every cell with foreground 3,
// and an empty Look matches every cell.
bool matches(const CellLook& c, const Look& want) {
  return (!want.fg || *want.fg == c.fg) && (!want.bg || *want.bg == c.bg) &&
         (!want.underline || *want.underline == c.underline) && (!want.blink || *want.blink == c.blink);
}

}  // namespace

// libvterm takes plain C functions, so these are static and get the screen back through user, the
// pointer the constructor registers. Returning 1 tells libvterm the event was handled.
struct VtermCallbacks {
  static int bell(void* user) {
    ++static_cast<VtermScreen*>(user)->bells_;
    return 1;
  }
  static int settermprop(VTermProp prop, VTermValue* val, void* user) {
    if (prop == VTERM_PROP_CURSORVISIBLE) static_cast<VtermScreen*>(user)->cursor_visible_ = val->boolean != 0;
    return 1;
  }
};

namespace {
// libvterm keeps the pointer to this table, so it must outlive every screen. Entries left null are
// events nobody listens to.
const VTermScreenCallbacks kCallbacks = [] {
  VTermScreenCallbacks cb{};
  cb.bell = VtermCallbacks::bell;
  cb.settermprop = VtermCallbacks::settermprop;
  return cb;
}();
}  // namespace

VtermScreen::VtermScreen(int rows, int columns) : vt_(vterm_new(rows, columns)), rows_(rows), columns_(columns) {
  if (vt_ == nullptr) throw std::runtime_error("vterm_new failed");
  vterm_set_utf8(vt_, 1);
  // The screen layer belongs to vt_ and is freed with it, which is why the destructor frees vt_
  // alone.
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_set_callbacks(screen_, &kCallbacks, this);
  // libvterm needs a reset before the screen is used. The callbacks are already in place, so
  // properties announced by the reset reach this object.
  vterm_screen_reset(screen_, 1);
}

VtermScreen::~VtermScreen() { vterm_free(vt_); }

// The emulator keeps its state between calls, so later output continues from the current cursor
// and colours.
void VtermScreen::feed(std::string_view utf8) {
  vterm_input_write(vt_, utf8.data(), utf8.size());
  vterm_screen_flush_damage(screen_);
}

// Columns beyond the right edge are dropped, so the result can cover less than was asked for. A
// wide character in columns 1-2 followed by a blank gives two characters for columns 1 to 3.
std::string VtermScreen::text(int row, int first, int last) const {
  std::string out;
  for (int col = first; col <= last && col <= columns_; ++col) {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &cell);
    if (cell.chars[0] == kWideRightHalf) continue;
    if (cell.chars[0] == 0) {
      out += ' ';
      continue;
    }
    // A cell can hold a base character with combining marks; the list ends at a zero, or at the
    // array's end when it is full.
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) append_utf8(out, cell.chars[i]);
  }
  return out;
}

CellLook VtermScreen::look(int row, int column) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  CellLook l;
  l.fg = colour_index(cell.fg, false);
  l.bg = colour_index(cell.bg, true);
  l.bold = cell.attrs.bold != 0;
  l.underline = cell.attrs.underline != 0;
  l.blink = cell.attrs.blink != 0;
  l.width = cell.width;
  l.right_half = cell.chars[0] == kWideRightHalf;
  // A written space holds 0x20, so this tells it from a cleared cell, although text() gives a
  // space for both.
  l.erased = cell.chars[0] == 0;
  return l;
}

// The position is kept by libvterm's state layer, not by the screen layer that holds the cells.
Cell VtermScreen::cursor() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return Cell{pos.row + 1, pos.col + 1};
}

std::string VtermScreen::dump() const {
  std::string s;
  for (int r = 1; r <= rows_; ++r) {
    char label[16];
    std::snprintf(label, sizeof label, "%2d|", r);
    s += label + row_text(r) + "|\n";
  }
  const Cell c = cursor();
  return s + "cursor at " + std::to_string(c.row) + "," + std::to_string(c.column) + "\n";
}

std::string VtermScreen::snapshot() const {
  // The dump ends with the cursor position, so two snapshots also differ when only the cursor has
  // moved.
  std::string s = dump();
  for (int r = 1; r <= rows_; ++r)
    for (int c = 1; c <= columns_; ++c) s += describe(look(r, c));
  return s;
}

std::string first_difference(const VtermScreen& a, const VtermScreen& b) {
  for (int r = 1; r <= a.rows(); ++r) {
    // Text goes first so that a wrong character is reported as whole rows; cells are compared only
    // where the rows read the same.
    if (a.row_text(r) != b.row_text(r)) return "row " + std::to_string(r) + ": \"" + a.row_text(r) + "\" against \"" + b.row_text(r) + "\"";
    for (int c = 1; c <= a.columns(); ++c) {
      const auto x = a.look(r, c), y = b.look(r, c);
      // Skipped only when both are right halves. If just one is, the comparison below reports it.
      if (x.right_half && y.right_half) continue;
      if (x.fg != y.fg || x.bg != y.bg || x.underline != y.underline || x.blink != y.blink || x.width != y.width ||
          x.right_half != y.right_half)
        return "cell " + std::to_string(r) + "," + std::to_string(c) + ": fg " + std::to_string(x.fg) + "/" +
               std::to_string(y.fg) + " bg " + std::to_string(x.bg) + "/" + std::to_string(y.bg) + " underline " +
               std::to_string(x.underline) + "/" + std::to_string(y.underline) + " blink " +
               std::to_string(x.blink) + "/" + std::to_string(y.blink) + " width " + std::to_string(x.width) + "/" +
               std::to_string(y.width);
    }
  }
  if (!(a.cursor() == b.cursor()))
    return "cursor " + std::to_string(a.cursor().row) + "," + std::to_string(a.cursor().column) + " against " +
           std::to_string(b.cursor().row) + "," + std::to_string(b.cursor().column);
  return "";
}

int columns_of(std::string_view utf8) {
  int n = 0;
  for (std::uint32_t cp : code_points(utf8)) n += (cp < 0x80 || (cp >= 0xFF61 && cp <= 0xFF9F)) ? 1 : 2;
  return n;
}

::testing::AssertionResult shows(const VtermScreen& s, const TextAt& t) {
  // A text four columns wide at column 5 ends at 5 + 4 - 1 = 8. An empty text gives a last column
  // before the first, and the check passes.
  const int last = t.column + columns_of(t.text) - 1;
  const std::string got = s.text(t.row, t.column, last);
  if (got != t.text)
    return ::testing::AssertionFailure() << "row " << t.row << " columns " << t.column << "-" << last << ": expected \""
                                         << t.text << "\", shows \"" << got << "\"\n"
                                         << s.dump();
  for (int col = t.column; col <= last; ++col) {
    const CellLook l = s.look(t.row, col);
    // The right half of a wide character is passed over; its first cell has already been checked.
    if (!l.right_half && !matches(l, t.look))
      return ::testing::AssertionFailure() << "\"" << t.text << "\" at row " << t.row << " column " << col
                                           << " looks" << describe(l) << ", expected" << describe(t.look);
  }
  return ::testing::AssertionSuccess();
}

void expect_shows(const VtermScreen& s, std::initializer_list<TextAt> table) {
  // EXPECT rather than ASSERT, so one wrong entry does not hide those after it.
  for (const TextAt& t : table) EXPECT_TRUE(shows(s, t));
}

::testing::AssertionResult looks(const VtermScreen& s, int row, int first, int last, const Look& look) {
  for (int col = first; col <= last; ++col) {
    const CellLook l = s.look(row, col);
    if (!l.right_half && !matches(l, look))
      return ::testing::AssertionFailure() << "row " << row << " column " << col << " looks" << describe(l)
                                           << ", expected" << describe(look);
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult blank(const VtermScreen& s, int row, int first, int last) {
  // Only characters count: erased cells and written spaces both pass, whatever their colours.
  const std::string got = s.text(row, first, last);
  if (got.find_first_not_of(' ') != std::string::npos)
    return ::testing::AssertionFailure() << "row " << row << " columns " << first << "-" << last << " not blank: \""
                                         << got << "\"\n"
                                         << s.dump();
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult shows_frame(const VtermScreen& s, const StarFrame& f) {
  const std::string corner(terminal::SjisToUtf8::kCorner), across(terminal::SjisToUtf8::kHorizontal),
      down(terminal::SjisToUtf8::kVertical);
  const int top = f.top_left.row, left = f.top_left.column;
  // Pieces are two columns wide, so a frame 40 wide from column 1 has its last piece at 1 + 80 - 2
  // = 79, covering 79 and 80.
  const int bottom = top + f.height - 1, right = left + 2 * f.width - 2;  // first column of the last piece
  auto piece_at = [&](int row, int col, const std::string& want) -> ::testing::AssertionResult {
    // A piece is skipped by its first column alone; one that starts just before the range is still
    // checked.
    if (row == top && f.skip_top && col >= f.skip_top->first && col <= f.skip_top->second)
      return ::testing::AssertionSuccess();
    const std::string got = s.text(row, col, col + 1);
    const CellLook l = s.look(row, col);
    if (got != want || l.width != 2)
      return ::testing::AssertionFailure() << "frame piece at " << row << "," << col << ": expected " << want
                                           << " two columns wide, shows \"" << got << "\" width " << l.width << "\n"
                                           << s.dump();
    if (!matches(l, f.look))
      return ::testing::AssertionFailure() << "frame piece at " << row << "," << col << " looks" << describe(l)
                                           << ", expected" << describe(f.look);
    return ::testing::AssertionSuccess();
  };
  // Steps of two from left land exactly on right, so both ends get a corner. The first piece that
  // fails ends the whole check.
  for (int col = left; col <= right; col += 2) {
    const bool end = col == left || col == right;
    for (int row : {top, bottom})
      if (auto r = piece_at(row, col, end ? corner : across); !r) return r;
  }
  // The top and bottom rows are done, corners included, so only the rows between them remain.
  for (int row = top + 1; row < bottom; ++row)
    for (int col : {left, right})
      if (auto r = piece_at(row, col, down); !r) return r;
  return ::testing::AssertionSuccess();
}

// Output passes from the console through the colour layer, if chosen, then the UTF-8 converter,
// into memory. Each object is declared before those built on it and so outlives them.
MemoryRun run_in_memory(std::string_view keys, Colours colours) {
  terminal::MemoryOutput memory;
  terminal::Utf8Output utf8(memory);
  terminal::OwnColoursOutput own(utf8);
  // The cast gives both branches the common base type, so out refers to the chosen object itself.
  terminal::Output& out = colours == Colours::own ? static_cast<terminal::Output&>(own) : utf8;
  terminal::ScriptInput input(keys);
  terminal::CountingPause pauses;
  terminal::Console console(out, input, pauses, terminal::ConsoleOptions{.home_after_clear = true});
  MemoryRun run;
  run.status = terminal::run_until_halt(console, dialogue::run_dialogue);
  run.utf8 = memory.bytes();
  run.pause_ticks = pauses.total_ticks();
  return run;
}

void show_run(VtermScreen& s, std::string_view keys, Colours colours) { s.feed(run_in_memory(keys, colours).utf8); }

void show_run_before_last_clear(VtermScreen& s, std::string_view keys) {
  const std::string out = run_in_memory(keys).utf8;
  // Cuts just before the last erase-display sequence, leaving everything drawn up to it. A run
  // that never clears is fed whole.
  const std::size_t last = out.rfind("\x1b[2J");
  s.feed(std::string_view(out).substr(0, last == std::string::npos ? out.size() : last));
}

std::string utf8_of(std::string_view sjis) {
  // A new converter for each call, so nothing carries over from an earlier text.
  terminal::SjisToUtf8 converter;
  std::string out;
  converter.convert(sjis, out);
  return out;
}

// Integer division drops an odd last byte: 5 bytes become 4. It counts bytes, not characters.
std::string typed_utf8_of(std::string_view sjis) { return utf8_of(sjis.substr(0, sjis.size() / 2 * 2)); }

}  // namespace testing_support
