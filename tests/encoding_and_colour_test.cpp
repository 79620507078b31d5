// The output encoding chosen on the command line, and NO_COLOR.
#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <functional>
#include <regex>

#include "support/colours.hpp"
#include "support/count.hpp"
#include "support/program.hpp"
#include "support/sjis.hpp"
#include "support/vterm_screen.hpp"

namespace {

using testing_support::count;
using testing_support::VtermScreen;
namespace colours = testing_support::colours;
using testing_support::PtyProgram;
using testing_support::run_piped;
using testing_support::sjis;

// Every screen: a whole consultation and its verdict, the knowledge screen,
// the preface, the knowledge screen from the menu and the farewell.
const std::string kAllScreens = "2a1" + [] {
  std::string s;
  for (int i = 0; i < 19; ++i) s += i % 3 == 0 ? "\r0" : "\r1";
  return s;
}() + "tz1\r3z4";

std::string replace_all(std::string s, std::string_view from, std::string_view to) {
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
  return s;
}

bool converts_to_utf16(const std::string& utf8) {
  iconv_t cd = iconv_open("UTF-16", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  std::string in = utf8;
  std::string out(in.size() * 4 + 16, '\0');
  char* ip = in.data();
  char* op = out.data();
  std::size_t il = in.size(), ol = out.size();
  const bool ok = iconv(cd, &ip, &il, &op, &ol) != static_cast<std::size_t>(-1) && il == 0;
  iconv_close(cd);
  return ok;
}

TEST(EncodingProgramTest, Utf8IntoAPipeIsWhatAUtf8TerminalShowsWithAPipesClears) {
  const auto run = run_piped(kAllScreens, {"LANG=C"}, {"--encoding=utf-8"});
  EXPECT_TRUE(run.ending.exited);
  EXPECT_EQ(run.ending.status, 0);
  // The stream the emulated UTF-8 terminal is checked against, cell by cell,
  // with a pipe's bare clears.
  const std::string on_terminal = testing_support::run_in_memory(kAllScreens).utf8;
  EXPECT_EQ(run.out, replace_all(on_terminal, "\x1b[2J\x1b[H", "\x1b[2J"));
  EXPECT_EQ(count(run.out, "\x1b[H"), 0u);
  EXPECT_NE(run.out.find("＊－－"), std::string::npos);
  EXPECT_TRUE(converts_to_utf16(run.out));
  // The locale has no say once the encoding is chosen.
  EXPECT_EQ(run_piped(kAllScreens, {"LANG=C.UTF-8"}, {"--encoding=utf-8"}).out, run.out);
}

// auto asks the locale only on a terminal: into a pipe a UTF-8 locale, however
// it is set, still gets the exact Shift-JIS stream.
TEST(EncodingProgramTest, AutoIntoAPipeIsShiftJisWhateverTheLocale) {
  const auto plain = run_piped(kAllScreens, {"LANG=C"});
  ASSERT_EQ(testing_support::describe(plain.ending), "exit status 0");
  EXPECT_NE(plain.out.find(sjis("前立腺肥大・癌の入・退院ステージの診断法")), std::string::npos);
  const struct {
    std::vector<std::string> env, args;
  } runs[] = {
      {{"LANG=C.UTF-8"}, {}},
      {{"LC_ALL=C.UTF-8"}, {}},
      {{"LANG=C", "LC_CTYPE=C.UTF-8"}, {"--encoding=auto"}},
  };
  for (const auto& r : runs) {
    const auto run = run_piped(kAllScreens, r.env, r.args);
    EXPECT_EQ(run.out, plain.out) << r.env[0] << ": the first difference at byte "
                                  << std::mismatch(run.out.begin(), run.out.end(), plain.out.begin(), plain.out.end())
                                             .first -
                                         run.out.begin();
  }
}

TEST(EncodingTerminalTest, SjisOnAUtf8TerminalGivesShiftJis) {
  PtyProgram p({"LANG=C.UTF-8", "TERM=xterm"}, true, {"--encoding=sjis"});
  ASSERT_TRUE(p.wait_for(sjis("検索Ｎｏ．を入力して下さい。 "))) << p.output();
  EXPECT_NE(p.output().find("\x81\x99\x86\xa2"), std::string::npos);
  EXPECT_EQ(p.output().find("＊"), std::string::npos);
  // Still a terminal: the clear homes the cursor.
  EXPECT_TRUE(p.output().starts_with(std::string(testing_support::colours::kOwnPen) + "\x1b[2J\x1b[H\x1b[?25h"));
  p.send("\x03");
  EXPECT_EQ(p.wait_exit().status, 0);
}

const std::regex kSgr("\x1b\\[([0-9;]*)m");

// The attribute settings of a stream, in order, with the colours taken out
// here independently of the program.
std::vector<std::string> settings_without_colours(const std::string& stream) {
  std::vector<std::string> out;
  for (auto it = std::sregex_iterator(stream.begin(), stream.end(), kSgr); it != std::sregex_iterator(); ++it) {
    const std::string params = (*it)[1];
    if (params.empty()) {
      out.push_back("");
      continue;
    }
    std::string kept;
    bool any = false;
    std::size_t start = 0;
    for (;;) {
      const std::size_t end = params.find(';', start);
      const std::string p = params.substr(start, end == std::string::npos ? end : end - start);
      const int n = p.empty() ? 0 : std::stoi(p);
      if (!((n >= 30 && n <= 37) || (n >= 40 && n <= 47))) {
        kept += (any ? ";" : "") + p;
        any = true;
      }
      if (end == std::string::npos) break;
      start = end + 1;
    }
    if (any) out.push_back(kept);
  }
  return out;
}

std::vector<std::string> settings_of(const std::string& stream) {
  std::vector<std::string> out;
  for (auto it = std::sregex_iterator(stream.begin(), stream.end(), kSgr); it != std::sregex_iterator(); ++it)
    out.push_back((*it)[1]);
  return out;
}

// Every screen of a UTF-8 stream on an emulated terminal, as it stood just
// before the next clear (the last one at the end): the cell that first fails
// check, as "screen N row R column C: why", or "" when every cell passes.
std::string first_cell_failing(const std::string& utf8,
                               const std::function<std::string(const testing_support::CellLook&)>& check) {
  VtermScreen s;
  const std::size_t first = utf8.find("\x1b[2J");
  if (first == std::string::npos) return "no screen at all";
  s.feed(std::string_view(utf8).substr(0, first));
  int screen = 0;
  for (std::size_t from = first; from < utf8.size(); ++screen) {
    const std::size_t next = utf8.find("\x1b[2J", from + 1);
    const std::size_t to = next == std::string::npos ? utf8.size() : next;
    s.feed(std::string_view(utf8).substr(from, to - from));
    from = to;
    for (int r = 1; r <= s.rows(); ++r)
      for (int c = 1; c <= s.columns(); ++c)
        if (const std::string why = check(s.look(r, c)); !why.empty())
          return "screen " + std::to_string(screen) + " row " + std::to_string(r) + " column " + std::to_string(c) +
                 ": " + why + "\n" + s.dump();
  }
  return screen > 10 ? "" : "only " + std::to_string(screen) + " screens";
}

std::string colours_of(const testing_support::CellLook& l) {
  return "fg " + std::to_string(l.fg) + " bg " + std::to_string(l.bg);
}

// What a whole run draws on a terminal, up to the tidy ending every ending
// writes (which must be there), and what follows it.
struct Drawn {
  std::string drawing, ending;
};
Drawn whole_run(const std::vector<std::string>& env) {
  PtyProgram p(env);
  // Once anything is written the terminal is in single-key mode, so keys
  // typed from then on reach the program as they are.
  EXPECT_TRUE(p.wait_for("\x1b[2J"));
  p.send(kAllScreens);
  const auto end = p.wait_exit(std::chrono::seconds(100));
  EXPECT_TRUE(end.exited) << p.output().size();
  EXPECT_EQ(end.status, 0);
  const std::size_t ending = p.output().rfind("\x1b[0m\x1b[?25h\x1b[25;1H");
  EXPECT_NE(ending, std::string::npos);
  if (ending == std::string::npos) return {p.output(), ""};
  return {p.output().substr(0, ending), p.output().substr(ending)};
}

TEST(OwnColoursTerminalTest, EveryCellOfEveryScreenIsInTheProgramsColoursAndTheEndingGivesTheTerminalsBack) {
  const Drawn run = whole_run({"LANG=C.UTF-8", "TERM=xterm"});
  // Blanks included: whatever the terminal's own colours, it shows these.
  EXPECT_EQ(first_cell_failing(run.drawing,
                               [](const testing_support::CellLook& l) {
                                 const bool own = l.fg >= colours::kBlack && l.fg <= colours::kWhite &&
                                                  l.bg >= colours::kBlack && l.bg <= colours::kWhite;
                                 return own ? "" : colours_of(l) + ", not a colour of the program's";
                               }),
            "");
  // A reset is the program's white on black, from the very first byte.
  EXPECT_TRUE(run.drawing.starts_with(colours::kOwnPen)) << run.drawing.substr(0, 40);
  EXPECT_EQ(count(run.drawing, "\x1b[0m"), 0u);
  // After the ending the shell writes in the terminal's own colours; the last
  // screen stays as it was drawn.
  VtermScreen s;
  s.feed(run.drawing + run.ending);
  EXPECT_EQ(settings_of(run.ending), std::vector<std::string>{"0"});
  s.feed("$");
  const auto prompt = s.look(25, 1);
  EXPECT_EQ(colours_of(prompt), colours_of({}));
  EXPECT_EQ(s.look(1, 1).bg, colours::kBlack);
}

TEST(NoColorTerminalTest, AWholeRunHasNoColoursButKeepsTheOtherAttributes) {
  const Drawn run = whole_run({"LANG=C", "TERM=xterm", "NO_COLOR=1"});
  const std::string& drawn = run.drawing;
  const std::string plain = run_piped(kAllScreens).out;
  const std::vector<std::string> expected = settings_without_colours(plain);
  ASSERT_NE(settings_of(plain), expected);  // the run has colours to leave out
  EXPECT_EQ(settings_of(drawn), expected);
  for (const char* s : {"4", "5", "0"})
    EXPECT_NE(std::find(expected.begin(), expected.end(), s), expected.end()) << s;
  // Everything else is as it was.
  const std::string rest = std::regex_replace(drawn, kSgr, "");
  const std::string plain_on_terminal =
      replace_all(replace_all(std::regex_replace(plain, kSgr, ""), "\x1b[2J", "\x1b[2J\x1b[H"), "\n", "\r\n");
  EXPECT_EQ(rest, plain_on_terminal);
  // So every cell keeps the terminal's own colours.
  EXPECT_EQ(first_cell_failing(testing_support::utf8_of(drawn),
                               [](const testing_support::CellLook& l) {
                                 return l.fg == colours::kDefault && l.bg == colours::kDefault
                                            ? ""
                                            : colours_of(l) + ", not the terminal's own";
                               }),
            "");
}

TEST(NoColorProgramTest, IntoAPipeTheStreamIsUnchanged) {
  const auto plain = run_piped(kAllScreens);
  for (const char* value : {"NO_COLOR=1", "NO_COLOR="})
    EXPECT_EQ(run_piped(kAllScreens, {"LANG=C", value}).out, plain.out) << value;
}

}  // namespace
