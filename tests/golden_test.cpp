// The program's piped output for a handful of key scripts, byte for byte
// against the streams checked in under tests/golden (made and shown decoded
// by tests/golden/make.sh), and the comparison's own report.
#include <gtest/gtest.h>

#include <string>

#include "support/golden.hpp"
#include "support/program.hpp"

namespace {

using testing_support::Golden;
using testing_support::read_golden;
using testing_support::run_piped;
using testing_support::same_stream;

const char* const kGoldens[] = {
    "main_menu_wrong_key",  "preface", "consultation_all_yes", "consultation_all_no",
    "consultation_mixed_knowledge", "farewell",
};

TEST(GoldenStreamTest, PipedOutputIsTheCheckedInStream) {
  for (const char* name : kGoldens) {
    SCOPED_TRACE(name);
    const Golden g = read_golden(name);
    const auto run = run_piped(g.keys);
    EXPECT_TRUE(same_stream(g.stream, run.out));
    EXPECT_EQ(describe(run.ending), "exit status 0");
    EXPECT_EQ(run.err, "");
  }
}

TEST(GoldenStreamTest, AFailedComparisonNamesTheOffsetTheScreenAndTheText) {
  // The comparison must fail on a changed stream and say where, or it proves nothing.
  const std::string stream = read_golden("consultation_mixed_knowledge").stream;
  struct Case {
    std::string needle;  // the first byte of its first occurrence is changed
    std::string screen;
  } cases[] = {
      {"\x1b[32m\x1b[8;1H", "question 1"},
      {"\x1b[4;37m\x1b[1;2H", "the verdict"},
      {"\x1b[23;10H", "the knowledge screen"},
  };
  for (const Case& c : cases) {
    const std::size_t at = stream.find(c.needle);
    ASSERT_NE(at, std::string::npos) << c.screen;
    std::string changed = stream;
    changed[at + 2] = '9';
    const auto r = same_stream(stream, changed);
    ASSERT_FALSE(r) << c.screen;
    const std::string message = r.message();
    EXPECT_NE(message.find("first difference at byte " + std::to_string(at + 2)), std::string::npos) << message;
    EXPECT_NE(message.find("in " + c.screen + ":"), std::string::npos) << message;
    EXPECT_NE(message.find(" >>> 9"), std::string::npos) << message;
  }
  // A stream cut short is reported where it ends.
  const auto r = same_stream(stream, stream.substr(0, 100));
  ASSERT_FALSE(r);
  EXPECT_NE(std::string(r.message()).find("first difference at byte 100 "), std::string::npos) << r.message();
  EXPECT_NE(std::string(r.message()).find("<end of stream>"), std::string::npos) << r.message();
}

}  // namespace
