// The CP932 table generator (tools/cp932_table.cpp) cut to some texts, and
// the cut table the browser edition has: every compiled text converts to the
// very same UTF-8 with it as with the whole table.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/program.hpp"
#include "support/scratch.hpp"

namespace {

using testing_support::run_tool;
using testing_support::Scratch;

struct Table {
  std::vector<std::uint32_t> pairs, katakana;
};

// The values of one array of a generated header, in order.
std::vector<std::uint32_t> read_array(const std::string& header, const std::string& name) {
  std::vector<std::uint32_t> values;
  const auto at = header.find(" " + name + "[");
  if (at == std::string::npos) return values;
  const auto from = header.find('{', at), to = header.find('}', at);
  std::istringstream in(header.substr(from + 1, to - from - 1));
  for (std::string item; std::getline(in, item, ',');)
    if (item.find_first_not_of(" \n") != std::string::npos) values.push_back(std::stoul(item, nullptr, 16));
  return values;
}

Table read_table(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return {read_array(text.str(), "kPairs"), read_array(text.str(), "kKatakana")};
}

// The non-zero values, each with how often it is there.
std::map<std::uint32_t, int> kept(const std::vector<std::uint32_t>& values) {
  std::map<std::uint32_t, int> out;
  for (std::uint32_t v : values)
    if (v != 0) ++out[v];
  return out;
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

TEST(Cp932TableTest, CutToSomeTextsKeepsExactlyTheirCodes) {
  Scratch s;
  // Read as the converter reads them: a pair whose trail is ASCII (前 91 4F)
  // or a half-width katakana byte (旭 88 AE) is one character, and that
  // trail is no katakana of its own; a lead byte before a space, or at the
  // very end, is no pair at all.
  write_file(s / "one.sjis", "A \xb1\r\n\x88\xae\x91\x4f\x83\x40\x82\xa0\x82\xa0");  // A ｱ 旭前ァああ
  write_file(s / "two.sjis", "\x82\xa2\x82 \x88");                                    // い
  const auto whole_run = run_tool(PC_CP932_TABLE_TOOL, {s / "whole.hpp"});
  const auto cut_run = run_tool(PC_CP932_TABLE_TOOL, {s / "cut.hpp", s / "one.sjis", s / "two.sjis"});
  ASSERT_EQ(describe(whole_run.ending), "exit status 0") << whole_run.err;
  ASSERT_EQ(describe(cut_run.ending), "exit status 0") << cut_run.err;
  const Table whole = read_table(s / "whole.hpp"), cut = read_table(s / "cut.hpp");
  ASSERT_EQ(whole.pairs.size(), 60u * 189u);
  ASSERT_EQ(whole.katakana.size(), 63u);
  ASSERT_EQ(cut.pairs.size(), whole.pairs.size());
  ASSERT_EQ(cut.katakana.size(), whole.katakana.size());

  // What is kept sits where the whole table has it, and nothing else is kept.
  for (std::size_t i = 0; i < whole.pairs.size(); ++i)
    EXPECT_TRUE(cut.pairs[i] == 0 || cut.pairs[i] == whole.pairs[i]) << "pair " << i;
  for (std::size_t i = 0; i < whole.katakana.size(); ++i)
    EXPECT_TRUE(cut.katakana[i] == 0 || cut.katakana[i] == whole.katakana[i]) << "katakana " << i;
  EXPECT_EQ(kept(cut.pairs), (std::map<std::uint32_t, int>{
                                 {0x3042, 1}, {0x3044, 1}, {0x30A1, 1}, {0x524D, 1}, {0x65ED, 1}}));
  EXPECT_EQ(kept(cut.katakana), (std::map<std::uint32_t, int>{{0xFF71, 1}}));
  // The whole table, for its part, is whole.
  EXPECT_GT(kept(whole.pairs).size(), 7000u);
  EXPECT_EQ(kept(whole.katakana).size(), 63u);
}

TEST(Cp932TableTest, ATextThatCannotBeReadFailsTheBuild) {
  Scratch s;
  const auto run = run_tool(PC_CP932_TABLE_TOOL, {s / "cut.hpp", s / "missing.sjis"});
  EXPECT_EQ(describe(run.ending), "exit status 1");
  EXPECT_EQ(run.err, "cp932_table: cannot read " + s / "missing.sjis" + "\n");
}

// The same converter built with either table (tests/texts_utf8.cpp).
TEST(Cp932CutTableTest, EveryTextConvertsAsWithTheWholeTable) {
  const Table whole = read_table(PC_WHOLE_TABLE_HEADER), cut = read_table(PC_CUT_TABLE_HEADER);
  ASSERT_EQ(cut.pairs.size(), whole.pairs.size());
  // The two programs do not share one table: the cut one keeps a few hundred.
  EXPECT_LT(kept(cut.pairs).size() * 10, kept(whole.pairs).size());

  const auto with_whole = run_tool(PC_TEXTS_UTF8_WHOLE), with_cut = run_tool(PC_TEXTS_UTF8_CUT);
  ASSERT_EQ(describe(with_whole.ending), "exit status 0") << with_whole.err;
  ASSERT_EQ(describe(with_cut.ending), "exit status 0") << with_cut.err;
  std::istringstream a(with_whole.out), b(with_cut.out);
  int texts = 0;
  for (std::string want, got; std::getline(a, want);) {
    ++texts;
    ASSERT_TRUE(std::getline(b, got)) << "the cut table's run ends before " << want;
    EXPECT_EQ(got, want);
  }
  std::string extra;
  EXPECT_FALSE(std::getline(b, extra)) << extra;
  // Every group, the consultation's texts and the keys' labels among them.
  EXPECT_GT(texts, 100);
  for (const char* name : {"main_menu.MENU_TITLE", "questions.", "keys.", "knowledge.KNOWLEDGE_BLOCK\t"})
    EXPECT_NE(with_whole.out.find(name), std::string::npos) << name;
}

}  // namespace
