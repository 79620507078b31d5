// Every text we wrote: its length and spacing on the screen, and that a
// Shift-JIS console and a UTF-8 terminal both show each character exactly as
// wide as its bytes.
#include <gtest/gtest.h>

#include <cwchar>
#include <locale.h>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/sjis.hpp"
#include "terminal/sjis_utf8.hpp"
#include "texts/diagnosis_menu.hpp"
#include "texts/farewell.hpp"
#include "texts/knowledge.hpp"
#include "texts/main_menu.hpp"
#include "texts/notice.hpp"
#include "texts/panel.hpp"
#include "texts/preface.hpp"
#include "texts/prompts.hpp"
#include "texts/questions.hpp"
#include "texts/verdict.hpp"

namespace {

using Group = std::span<const texts::Entry>;

// Splits into whole characters; an empty result marks a broken sequence.
std::vector<std::string_view> characters(std::string_view s) {
  std::vector<std::string_view> out;
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (terminal::is_sjis_single(b)) {
      out.push_back(s.substr(i, 1));
      ++i;
    } else if (terminal::is_sjis_lead(b) && i + 1 < s.size() &&
               terminal::is_sjis_trail(static_cast<unsigned char>(s[i + 1]))) {
      out.push_back(s.substr(i, 2));
      i += 2;
    } else {
      return {};
    }
  }
  return out;
}

std::size_t leading_spaces(std::string_view s) {
  const auto n = s.find_first_not_of(' ');
  return n == std::string_view::npos ? s.size() : n;
}
std::size_t trailing_spaces(std::string_view s) {
  const auto n = s.find_last_not_of(' ');
  return n == std::string_view::npos ? s.size() : s.size() - 1 - n;
}

// Columns a UTF-8 terminal gives one character: glibc's wcwidth under C.UTF-8,
// which counts ambiguous-width characters as one column.
int utf8_columns(std::string_view sjis_char) {
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
  if (utf8 == nullptr) return -3;  // no C.UTF-8 here: fail rather than guess
  terminal::SjisToUtf8 converter;
  std::string u;
  converter.convert(sjis_char, u);
  const locale_t old = uselocale(utf8);
  wchar_t wc = 0;
  std::mbstate_t state{};
  const std::size_t used = std::mbrtowc(&wc, u.data(), u.size(), &state);
  const int width = used == u.size() ? wcwidth(wc) : -2;
  uselocale(old);
  return width;
}

struct Layout {
  std::size_t bytes, leading, trailing;
};

// The lengths and spacing the screens are laid out for. A typed text of odd
// length ends in a space, since the typewriter drops its last byte.
const std::map<std::string_view, Layout> kLayout = {
    {"MENU_TITLE", {41, 0, 1}},        {"MENU_ITEM_1", {12, 0, 1}},
    {"MENU_ITEM_2", {35, 0, 1}},       {"MENU_ITEM_3", {32, 0, 1}},
    {"MENU_ITEM_4", {11, 0, 1}},       {"MENU_PROMPT", {29, 0, 1}},
    {"CONTROL_A", {5, 0, 0}},          {"CONTROL_B", {4, 0, 0}},

    {"PREFACE_LINE_3", {51, 0, 1}},    {"PREFACE_LINE_4", {51, 0, 1}},
    {"PREFACE_LINE_5", {51, 0, 1}},    {"PREFACE_LINE_6", {51, 0, 1}},
    {"PREFACE_LINE_8", {51, 0, 1}},    {"PREFACE_LINE_9", {51, 0, 1}},
    {"PREFACE_LINE_10", {51, 0, 1}},   {"PREFACE_LINE_11", {51, 0, 1}},
    {"PREFACE_LINE_12", {53, 0, 1}},   {"PREFACE_LINE_14", {53, 0, 1}},
    {"PREFACE_LINE_15", {53, 0, 1}},   {"PREFACE_LINE_16", {53, 0, 1}},
    {"PREFACE_LINE_17", {54, 0, 0}},   {"PREFACE_LINE_19", {55, 0, 1}},
    {"PREFACE_LINE_20", {52, 0, 4}},   {"PREFACE_RETURN", {21, 0, 1}},

    {"FAREWELL_LINE_7", {47, 1, 1}},   {"FAREWELL_LINE_8", {47, 1, 2}},
    {"FAREWELL_LINE_9", {47, 1, 2}},   {"FAREWELL_LINE_10", {46, 1, 0}},
    {"FAREWELL_LINE_11", {46, 1, 21}}, {"FAREWELL_LINE_13", {34, 1, 0}},
    {"FAREWELL_FACE", {7, 1, 1}},

    {"KNOWLEDGE_BLOCK", {1098, 0, 0}}, {"KNOWLEDGE_CLOSING_1", {70, 0, 0}},
    {"KNOWLEDGE_CLOSING_2", {71, 0, 1}}, {"KNOWLEDGE_CLOSING_3", {54, 0, 0}},
    {"KNOWLEDGE_PROMPT", {25, 0, 2}},
};

const Group kGroups[] = {texts::main_menu_texts, texts::preface_texts, texts::farewell_texts,
                         texts::knowledge_texts};
// The consultation's texts are given, not written by us; their lengths are
// checked as they are compiled, and their widths here with the rest.
const Group kAllGroups[] = {texts::main_menu_texts,      texts::preface_texts, texts::farewell_texts,
                            texts::knowledge_texts,      texts::diagnosis_menu_texts,
                            texts::questions_texts,      texts::prompts_texts, texts::verdict_texts,
                            texts::panel_texts,          texts::notice_texts};

TEST(TextsTest, EveryTextHasItsLengthAndSpacing) {
  std::size_t seen = 0;
  for (Group g : kGroups) {
    for (const texts::Entry& e : g) {
      ++seen;
      const auto it = kLayout.find(e.name);
      ASSERT_NE(it, kLayout.end()) << e.name << " has no layout here";
      EXPECT_EQ(e.bytes.size(), it->second.bytes) << e.name;
      EXPECT_EQ(leading_spaces(e.bytes), it->second.leading) << e.name;
      EXPECT_EQ(trailing_spaces(e.bytes), it->second.trailing) << e.name;
    }
  }
  EXPECT_EQ(seen, kLayout.size()) << "a laid-out text is missing from the tables";
}

TEST(TextsTest, EveryCharacterIsWholeAndAsWideOnAUtf8TerminalAsItsBytes) {
  for (Group g : kAllGroups) {
    for (const texts::Entry& e : g) {
      const auto chars = characters(e.bytes);
      ASSERT_FALSE(chars.empty()) << e.name << " is not whole Shift-JIS";
      for (std::string_view c : chars) {
        if (c == "\r" || c == "\n") continue;  // the block's line ends, checked below
        EXPECT_EQ(utf8_columns(c), static_cast<int>(c.size()))
            << e.name << " at byte " << (c.data() - e.bytes.data());
      }
    }
  }
}

TEST(TextsTest, CharacterCheckCatchesBrokenAndAmbiguousText) {
  EXPECT_TRUE(characters("\x82\xa0\x82").empty());  // a lead byte without its trail
  EXPECT_TRUE(characters("\x80").empty());
  EXPECT_EQ(utf8_columns("\x81\x9b"), 1);  // the white circle: ambiguous, one column
  EXPECT_EQ(utf8_columns("\x81\x42"), 2);  // the full stop
  EXPECT_EQ(utf8_columns("\xb1"), 1);      // half-width katakana
}

TEST(TextsTest, KnowledgeBlockIsLaidOutLineByLine) {
  const std::string_view block = texts::KNOWLEDGE_BLOCK;
  std::vector<std::string_view> lines;
  std::size_t from = 0;
  for (std::size_t at; (at = block.find("\r\n", from)) != std::string_view::npos; from = at + 2)
    lines.push_back(block.substr(from, at - from));
  lines.push_back(block.substr(from));

  ASSERT_EQ(lines.size(), 17u);  // 16 line ends
  EXPECT_EQ(lines[0], "");
  std::string heading;
  terminal::SjisToUtf8().convert(lines[1], heading);
  EXPECT_EQ(heading, "                危険因子の知識");
  EXPECT_EQ(lines[2], "                --------------");
  EXPECT_EQ(lines[3], "");
  for (std::size_t i = 4; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].size(), i + 1 < lines.size() ? 78u : 70u) << "prose line " << i - 3;
    // Each row is whole characters: no double-byte character is cut by a line end.
    EXPECT_FALSE(characters(lines[i]).empty()) << "prose line " << i - 3;
    for (char c : lines[i])
      EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7F) << "prose line " << i - 3;
  }
}

}  // namespace
