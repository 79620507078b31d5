/*
 * Checks how the results path is chosen from two environment values, and how a moment is written
 * as a local date. Both tests walk a table of cases and label each failure with its input. The
 * path test passes its values as arguments, while the date test has to change the process's TZ and
 * put it back.
 */
#include "platform/posix/results.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace posix {
namespace {

TEST(ResultsPlaceTest, FollowsTheBaseDirectoryRules) {
  struct Case {
    const char* xdg_state_home;
    const char* home;
    const char* file;
    const char* problem;
  } cases[] = {
      {"/s", "/home/u", "/s/prostate-consult/results.csv", ""},
      {"/s/", "/home/u", "/s/prostate-consult/results.csv", ""},
      {"/", "/home/u", "/prostate-consult/results.csv", ""},
      // Unset, empty or relative: not to be used.
      {nullptr, "/home/u", "/home/u/.local/state/prostate-consult/results.csv", ""},
      {"", "/home/u/", "/home/u/.local/state/prostate-consult/results.csv", ""},
      {"state", "/home/u", "/home/u/.local/state/prostate-consult/results.csv", ""},
      {nullptr, "/", "/.local/state/prostate-consult/results.csv", ""},
      {"/s", nullptr, "/s/prostate-consult/results.csv", ""},
      {nullptr, nullptr, "", "HOME is not set"},
      {"", "", "", "HOME is not set"},
      {"state", "home", "", "HOME is not an absolute path"},
  };
  for (const Case& c : cases) {
    const ResultsPlace place = results_place(c.xdg_state_home, c.home);
    const std::string what = std::string(c.xdg_state_home ? c.xdg_state_home : "(unset)") + " " +
                             (c.home ? c.home : "(unset)");
    EXPECT_EQ(place.file, c.file) << what;
    EXPECT_EQ(place.problem, c.problem) << what;
    if (!place.file.empty()) {
      EXPECT_EQ(place.folder + "/results.csv", place.file) << what;
    }
  }
}

TEST(LocalDateTest, IsTheLocalTimeWithItsOffsetInTheExtendedForm) {
  const char* before = std::getenv("TZ");
  // Copied, since setenv below may invalidate the pointer getenv gave.
  const std::string saved = before ? before : "";
  struct Case {
    // POSIX reverses the sign: JST-9 is nine hours ahead, so 05:05:09Z reads 14:05:09+09:00.
    // ABC-23:59 still keeps its offset, as only hours above 23 switch to UTC.
    const char* tz;
    const char* date;
  } cases[] = {
      {"JST-9", "2026-12-20T14:05:09+09:00"},
      {"UTC0", "2026-12-20T05:05:09+00:00"},
      {"NST3:30", "2026-12-20T01:35:09-03:30"},
      // Offsets of 24 hours, which POSIX allows and a results line cannot
      // hold, give the time in UTC.
      {"ABC-24", "2026-12-20T05:05:09+00:00"},
      {"XYZ+24:59", "2026-12-20T05:05:09+00:00"},
      {"ABC-23:59", "2026-12-21T05:04:09+23:59"},
  };
  const std::time_t when = 1797743109;  // 2026-12-20T05:05:09Z
  for (const Case& c : cases) {
    setenv("TZ", c.tz, 1);
    // localtime_r need not look at TZ again by itself.
    tzset();
    EXPECT_EQ(local_date(when), c.date) << c.tz;
    // What is written reads back as a result.
    EXPECT_EQ(terminal::classify_results_line(local_date(when) + ",8,6,73.0,67.0"), terminal::ResultsLine::result)
        << c.tz;
  }
  // An unset TZ differs from an empty one, so it is unset again.
  if (before) setenv("TZ", saved.c_str(), 1);
  else unsetenv("TZ");
  tzset();
}

}  // namespace
}  // namespace posix
