// Kept results through the built program: --keep-result writes them, each
// failure to keep one is said once at the end, and --results reads them back.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <sstream>
#include <thread>

#include "support/count.hpp"
#include "support/keys.hpp"
#include "support/program.hpp"
#include "support/scratch.hpp"
#include "support/shim.hpp"
#include "support/sjis.hpp"

namespace {

namespace fs = std::filesystem;
using testing::MatchesRegex;
using testing_support::answers_for;
using testing_support::consultation_keys;
using testing_support::count;
using testing_support::PtyProgram;
using testing_support::run_piped;
using testing_support::Scratch;
using testing_support::sjis;

// The first line of a results file, 55 bytes with its end of line. The tests compare it byte for
// byte, and the disk sizes tried further down are chosen around that length.
const std::string kHeader = "date,hypertrophy,cancer,hypertrophy_index,cancer_index\n";
// A record is 40 bytes: 25 for the date with its offset from UTC, 14 for the two scores and the
// two indexes with their commas, and the end of line.
const std::string kRecord = "2026-12-20T14:05:09+09:00,8,6,73.0,67.0\n";
// A consultation to its verdict (8 and 6, 73.0 and 67.0 per cent), back to
// the main menu, and the farewell.
const std::string kKeys = consultation_keys(answers_for(8, 6)) + "w4";

// The program as run_piped runs it, its output to memory files, but stopped
// once it has run for ten seconds: a run held up (on a FIFO, say) fails
// the test rather than hanging it.
testing_support::PipedRun run_bounded(std::string_view keys, const std::vector<std::string>& env,
                                      const std::vector<std::string>& args) {
  // Keys, output and errors each get a memory file. Unlike a pipe, such a file does not fill up
  // and stop the run while this function is busy polling instead of reading.
  const int in = testing_support::memory_file(keys), out = testing_support::memory_file(""),
            err = testing_support::memory_file("");
  const pid_t pid = testing_support::start_program({in, out, err}, env, args);
  testing_support::PipedRun run;
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  pid_t done = 0;
  // With WNOHANG waitpid gives 0 while the run is still going and its pid once it has ended, so
  // the loop looks every 5 ms until one of the two limits is met.
  while ((done = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (done == pid) {
    run.ending.exited = WIFEXITED(status);
    // The status means something only where exited is true; for a run ended by a signal the signal
    // field is the one to read.
    run.ending.status = WEXITSTATUS(status);
    run.ending.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  } else {
    // Past the deadline the run is killed and then waited for without WNOHANG, so it is gone
    // before its output is read. Its ending keeps the values it was made with, since the kill is
    // the test's doing and not the program's.
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  run.out = testing_support::contents_of(out);
  run.err = testing_support::contents_of(err);
  for (int fd : {in, out, err}) close(fd);
  return run;
}

// A file's contents; never waits, on a FIFO either.
std::string read_file(const std::string& path) {
  // Opening a FIFO for reading normally waits for a writer. With O_NONBLOCK the open returns at
  // once, and with no writer there the read finds the end straight away.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
  // A word that stands for no file, so that the tests can tell a missing file from an empty one,
  // which reads as "".
  if (fd < 0) return "(none)";
  std::string s = testing_support::read_to_end(fd);
  close(fd);
  return s;
}

// Puts a file in place as a test's starting point, making the folders above it and replacing what
// it held. ASSERT needs a function returning void, and a failure here leaves this helper only: the
// test is marked as failed but runs on.
void write_file(const std::string& path, const std::string& contents) {
  fs::create_directories(fs::path(path).parent_path());
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ(write(fd, contents.data(), contents.size()), static_cast<ssize_t>(contents.size()));
  close(fd);
}

// Gives the permission bits together with set-user-ID, set-group-ID and sticky, so an extra one of
// those fails a comparison with 0700 too. A path that is not there gives 0, which matches none of
// the modes expected.
unsigned mode_of(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The state folder lies three levels down in a scratch folder that starts empty, so the program
// has to make each level itself. POSIX counts time zones westward, so JST-9 is nine hours ahead of
// UTC and dates end in +09:00. Settings in extra come after these three.
std::vector<std::string> state_env(const Scratch& s, std::vector<std::string> extra = {}) {
  std::vector<std::string> env = {"LANG=C", "TZ=JST-9", "XDG_STATE_HOME=" + (s / "a/b/state")};
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

// Where the program keeps its results under the XDG_STATE_HOME that state_env sets; the two
// functions must name the same folder.
std::string results_file(const Scratch& s) { return s / "a/b/state/prostate-consult/results.csv"; }

// Compares the screens with and without the option, then checks the file's text, the modes of all
// that was made, and what --results prints. The runs share one scratch folder, so each one with
// --keep-result adds to the same file.
TEST(KeepResultTest, KeepsEachVerdictWithItsDateInAPrivateFileAndReadsThemBack) {
  Scratch s;
  const auto plain = run_piped(kKeys, state_env(s));
  // Two consultations in one run: two records.
  const std::string twice = consultation_keys(answers_for(8, 6)) + "w" + consultation_keys(answers_for(0, 0)) + "w4";
  const auto kept = run_piped(twice, state_env(s), {"--keep-result"});
  EXPECT_EQ(testing_support::describe(kept.ending), "exit status 0");
  EXPECT_EQ(kept.err, "");
  // The screens are as without the option.
  EXPECT_EQ(kept.out, run_piped(twice, state_env(s)).out);
  // This run keeps its result as well, which is why three records are expected below: 8,6 and 0,0
  // from the run with two consultations, then 8,6 from here. The runs without the option add none.
  EXPECT_EQ(plain.out, run_piped(kKeys, state_env(s), {"--keep-result"}).out);

  const std::string file = read_file(results_file(s));
  // Dates are matched by shape, since the clock decides them, but the offset is fixed by the TZ in
  // state_env. regex_match must cover the whole file, so a stray line or a second header fails it.
  const std::string date = "[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\\+09:00";
  EXPECT_TRUE(std::regex_match(file, std::regex(kHeader + date + ",8,6,73\\.0,67\\.0\n" + date + ",0,0,0\\.0,0\\.0\n" +
                                                date + ",8,6,73\\.0,67\\.0\n")))
      << file;
  // Every folder made is the user's alone, and so is the file.
  for (const char* folder : {"a", "a/b", "a/b/state", "a/b/state/prostate-consult"})
    EXPECT_EQ(mode_of(s / folder), 0700u) << folder;
  EXPECT_EQ(mode_of(results_file(s)), 0600u);

  // Each line in the file is a whole, valid record, so there is nothing to skip or complete and
  // the output equals the file.
  const auto shown = run_piped("", state_env(s), {"--results"});
  EXPECT_EQ(testing_support::describe(shown.ending), "exit status 0");
  EXPECT_EQ(shown.out, file);
  EXPECT_EQ(shown.err, "");
}

TEST(KeepResultTest, WithoutTheOptionNothingIsWrittenAndNoFolderMade) {
  Scratch s;
  // HOME and XDG_STATE_HOME both lie in the scratch folder, so a file or folder made under either
  // one would show up in it.
  const auto run = run_piped(kKeys, {"LANG=C", "HOME=" + s.path(), "XDG_STATE_HOME=" + (s / "state")});
  EXPECT_EQ(testing_support::describe(run.ending), "exit status 0");
  EXPECT_TRUE(fs::is_empty(s.path()));
  // Nor does reading them make anything.
  const auto shown = run_piped("", {"LANG=C", "HOME=" + s.path()}, {"--results"});
  EXPECT_EQ(shown.out, kHeader);
  EXPECT_EQ(shown.err, "");
  EXPECT_EQ(testing_support::describe(shown.ending), "exit status 0");
  EXPECT_TRUE(fs::is_empty(s.path()));
}

// Starts four runs before waiting for the first, so that they can meet at making the file, writing
// its header and adding their records.
TEST(KeepResultTest, FourRunsAtOnceAreAllKeptUnderOneHeader) {
  Scratch s;
  // Four different pairs of scores give four different records, so one that is lost, doubled or
  // mixed with another shows up in the comparison.
  const std::pair<int, int> answers[] = {{8, 6}, {0, 0}, {11, 9}, {5, 5}};
  std::vector<pid_t> runs;
  std::vector<int> fds;
  const int null = open("/dev/null", O_WRONLY);
  for (auto [h, c] : answers) {
    fds.push_back(testing_support::memory_file(consultation_keys(answers_for(h, c)) + "w4"));
    runs.push_back(testing_support::start_program({fds.back(), null, null}, state_env(s), {"--keep-result"}));
  }
  // The key files stay open until all four runs have ended; a failed run is reported here, before
  // the file is looked at.
  for (pid_t pid : runs) EXPECT_EQ(testing_support::describe(testing_support::wait_program(pid)), "exit status 0");
  for (int fd : fds) close(fd);
  close(null);
  const std::string file = read_file(results_file(s));
  ASSERT_TRUE(file.starts_with(kHeader)) << file;
  // "date" occurs once in the header and cannot occur in a record, so the count is the number of
  // headers written.
  EXPECT_EQ(count(file, "date"), 1u) << file;
  std::vector<std::string> fields;
  // Cuts the 25 characters of the date and its comma off each record, leaving for instance
  // "8,6,73.0,67.0". The times differ from run to run.
  for (std::size_t at = kHeader.size(); at < file.size();) {
    const std::size_t end = file.find('\n', at);
    fields.push_back(file.substr(at + 26, end - at - 26));
    at = end + 1;
  }
  // The order in which the runs get to write is open, so the records are sorted. They sort as
  // text, which puts "11,9" before "5,5".
  std::sort(fields.begin(), fields.end());
  EXPECT_EQ(fields, (std::vector<std::string>{"0,0,0.0,0.0", "11,9,100.0,100.0", "5,5,46.0,56.0", "8,6,73.0,67.0"}));
}

// Whatever stops a result from being kept, the screens are the same, the
// files are as they were, and one line at the end says why, with status 1.
TEST(KeepResultTest, AResultThatCannotBeKeptIsSaidOnceAtTheEndWithStatusOne) {
  struct Case {
    const char* what;
    std::function<std::vector<std::string>(const Scratch&)> prepare;  // the environment
    std::string said;                                                   // with @ for the scratch folder
    std::string file_after;  // the results file afterwards, if there is one
  } cases[] = {
      {"a symbolic link in the file's place",
       [](const Scratch& s) {
         write_file(s / "elsewhere", "mine\n");
         fs::create_directories(s / "state/prostate-consult");
         fs::create_symlink(s / "elsewhere", s / "state/prostate-consult/results.csv");
         return std::vector<std::string>{"XDG_STATE_HOME=" + (s / "state")};
       },
       "'@/state/prostate-consult/results.csv' is a symbolic link: refused", ""},
      {"the folder under a regular file",
       [](const Scratch& s) {
         write_file(s / "file", "");
         return std::vector<std::string>{"XDG_STATE_HOME=" + (s / "file/state")};
       },
       "cannot make the folder '@/file/state': Not a directory", ""},
      {"no HOME and no XDG_STATE_HOME", [](const Scratch&) { return std::vector<std::string>{}; },
       "HOME is not set", ""},
      {"another program's file",
       [](const Scratch& s) {
         write_file(s / "state/prostate-consult/results.csv", "name,email\n");
         return std::vector<std::string>{"XDG_STATE_HOME=" + (s / "state")};
       },
       "'@/state/prostate-consult/results.csv' does not begin with the results header: left as it is",
       "name,email\n"},
      {"a first line that only begins with the header",
       [](const Scratch& s) {
         write_file(s / "state/prostate-consult/results.csv", "date,hypertrophy,cancer,hypertrophy_index,cancer_indexes\n");
         return std::vector<std::string>{"XDG_STATE_HOME=" + (s / "state")};
       },
       "'@/state/prostate-consult/results.csv' does not begin with the results header: left as it is",
       "date,hypertrophy,cancer,hypertrophy_index,cancer_indexes\n"},
      {"a FIFO in the file's place, which must not hold the run up",
       [](const Scratch& s) {
         fs::create_directories(s / "state/prostate-consult");
         mkfifo((s / "state/prostate-consult/results.csv").c_str(), 0600);
         return std::vector<std::string>{"XDG_STATE_HOME=" + (s / "state")};
       },
       "'@/state/prostate-consult/results.csv' is not a regular file", ""},
      {"a full disk, the record cut short",
       [](const Scratch& s) {
         write_file(s / "state/prostate-consult/results.csv", kHeader + kRecord);
         return testing_support::shim_env({"XDG_STATE_HOME=" + (s / "state"), "PC_SHIM_DISK_ROOM=10"});
       },
       "cannot write to '@/state/prostate-consult/results.csv': No space left on device", kHeader + kRecord},
      {"a disk that fails the record as it is flushed",
       [](const Scratch& s) {
         write_file(s / "state/prostate-consult/results.csv", kHeader);
         return testing_support::shim_env({"XDG_STATE_HOME=" + (s / "state"), "PC_SHIM_FSYNC_EIO=1"});
       },
       "cannot write to '@/state/prostate-consult/results.csv': Input/output error", kHeader},
      {"a disk that fails a new file as it is flushed",
       [](const Scratch& s) {
         return testing_support::shim_env({"XDG_STATE_HOME=" + (s / "state"), "PC_SHIM_FSYNC_EIO=1"});
       },
       "cannot write to '@/state/prostate-consult/results.csv': Input/output error", "(none)"},
      {"a disk that fails the record only as the file is closed",
       [](const Scratch& s) {
         write_file(s / "state/prostate-consult/results.csv", kHeader + kRecord);
         return testing_support::shim_env({"XDG_STATE_HOME=" + (s / "state"), "PC_SHIM_CLOSE_EIO=1"});
       },
       "cannot write to '@/state/prostate-consult/results.csv': Input/output error", kHeader + kRecord},
      {"another program's file of one byte",
       [](const Scratch& s) {
         write_file(s / "state/prostate-consult/results.csv", "x");
         return std::vector<std::string>{"XDG_STATE_HOME=" + (s / "state")};
       },
       "'@/state/prostate-consult/results.csv' does not begin with the results header: left as it is", "x"},
  };
  const std::string screens = run_piped(kKeys).out;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch s;
    std::vector<std::string> env = c.prepare(s);
    if (std::none_of(env.begin(), env.end(), [](const std::string& e) { return e.starts_with("LANG="); }))
      env.push_back("LANG=C");
    const auto run = run_bounded(kKeys, env, {"--keep-result"});
    EXPECT_EQ(testing_support::describe(run.ending), "exit status 1");
    EXPECT_EQ(run.out, screens);
    std::string said = c.said;
    for (std::size_t at; (at = said.find('@')) != std::string::npos;) said.replace(at, 1, s.path());
    EXPECT_EQ(run.err, "prostate-consult: result not kept: " + said + "\n");
    if (!c.file_after.empty()) {
      EXPECT_EQ(read_file(s / "state/prostate-consult/results.csv"), c.file_after);
    }
  }
}

// A record is added after whatever a results file ends with: the header
// alone without its end of line is a file with no results yet, and a last
// line cut short keeps the new record from being glued to it.
TEST(KeepResultTest, EachRecordStartsALineOfItsOwn) {
  // A record broken off inside its first index, as a write that was interrupted might leave it.
  const std::string cut = "2026-12-20T14:05:09+09:00,8,6,73.";
  // kept_after is the end of line the program has to supply first. For the bare header, 54 bytes
  // without an end of line, the file becomes those 54 bytes, "\n" and the record; where the file
  // ends in a line feed nothing may be put between.
  struct Case {
    const char* what;
    std::string before;
    std::string kept_after;  // what comes between the file as it was and the new record
  } cases[] = {
      {"the header alone, no end of line", kHeader.substr(0, kHeader.size() - 1), "\n"},
      {"the header alone", kHeader, ""},
      {"a last line cut short", kHeader + kRecord + cut, "\n"},
      {"a whole last line", kHeader + kRecord, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch s;
    write_file(results_file(s), c.before);
    const auto run = run_piped(kKeys, state_env(s), {"--keep-result"});
    EXPECT_EQ(testing_support::describe(run.ending), "exit status 0");
    EXPECT_EQ(run.err, "");
    const std::string file = read_file(results_file(s));
    // What was there must stay as it was, the broken line included: it is closed with an end of
    // line, not repaired or removed. The rest of the file must then be exactly one record.
    ASSERT_TRUE(file.starts_with(c.before + c.kept_after)) << file;
    EXPECT_TRUE(std::regex_match(file.substr(c.before.size() + c.kept_after.size()),
                                 std::regex("[-0-9T:]{19}\\+09:00,8,6,73\\.0,67\\.0\n")))
        << file;
  }
}

// When the first keep finds a full disk, what it leaves reads as no results
// at all: no file, or the header whole, however much of the header and the
// record the disk took before it filled.
TEST(KeepResultTest, AFullDiskOnTheFirstKeepLeavesNoFileOrAWholeHeader) {
  // The header takes 55 bytes and the record 40, so each of these sizes is too small for both. 0,
  // 1 and 20 run out before the header is whole, 55 holds just the header, and 56 and 70 leave 1
  // and 15 bytes of the record to be taken back.
  for (int room : {0, 1, 20, 55, 56, 70}) {
    SCOPED_TRACE("room for " + std::to_string(room) + " bytes");
    Scratch s;
    const auto run = run_piped(
        kKeys, testing_support::shim_env({"TZ=JST-9", "XDG_STATE_HOME=" + (s / "a/b/state"),
                                          "PC_SHIM_DISK_ROOM=" + std::to_string(room)}),
        {"--keep-result"});
    EXPECT_EQ(testing_support::describe(run.ending), "exit status 1");
    EXPECT_EQ(run.err, "prostate-consult: result not kept: cannot write to '" + results_file(s) +
                           "': No space left on device\n");
    const std::string file = read_file(results_file(s));
    EXPECT_TRUE(file == "(none)" || file == kHeader) << file;
    // Read back without the shim. Whether the file is missing or holds the header alone, the
    // answer must be the same header and status 0.
    const auto shown = run_piped("", state_env(s), {"--results"});
    EXPECT_EQ(testing_support::describe(shown.ending), "exit status 0");
    EXPECT_EQ(shown.out, kHeader);
    EXPECT_EQ(shown.err, "");
  }
}

// Both consultations in the run fail for the same reason. The line must give the number 2 with the
// plural and the reason once, not one line for each.
TEST(KeepResultTest, TheResultsNotKeptAreCountedInTheOneLine) {
  Scratch s;
  write_file(s / "file", "");
  const std::string twice = consultation_keys(answers_for(8, 6)) + "w" + consultation_keys(answers_for(0, 0)) + "w4";
  const auto run = run_piped(twice, {"LANG=C", "XDG_STATE_HOME=" + (s / "file/state")}, {"--keep-result"});
  EXPECT_EQ(testing_support::describe(run.ending), "exit status 1");
  EXPECT_EQ(run.err, "prostate-consult: 2 results not kept: cannot make the folder '" + s.path() +
                         "/file/state': Not a directory\n");
}

// POSIX lets a time zone lie 24 hours off UTC; what is kept there must still
// read back as a result.
TEST(KeepResultTest, UnderATimeZone24HoursOffWhatIsKeptReadsBack) {
  // In POSIX notation the first zone is 24 hours ahead of UTC and the second 24 hours and 59
  // minutes behind it.
  for (const char* tz : {"TZ=ABC-24", "TZ=XYZ+24:59"}) {
    SCOPED_TRACE(tz);
    Scratch s;
    const std::vector<std::string> env = {"LANG=C", tz, "XDG_STATE_HOME=" + s.path()};
    EXPECT_EQ(testing_support::describe(run_piped(kKeys, env, {"--keep-result"}).ending), "exit status 0");
    const auto shown = run_piped("", env, {"--results"});
    EXPECT_EQ(testing_support::describe(shown.ending), "exit status 0");
    EXPECT_EQ(shown.err, "");
    // Both zones must come back with +00:00 rather than an offset of their own. The digits of the
    // date are matched by shape alone, and the scores and indexes must be intact.
    EXPECT_TRUE(std::regex_match(shown.out, std::regex(kHeader + "[-0-9T:]{19}\\+00:00,8,6,73\\.0,67\\.0\n")))
        << shown.out;
  }
}

// On a terminal the line comes after the ending has given the terminal back,
// whether the dialogue ends by itself or by Ctrl-C.
TEST(KeepResultTerminalTest, TheLineComesAfterTheEnding) {
  // The same failure to keep a result, reached through two different endings of the dialogue.
  struct Case {
    const char* what;
    std::string at_verdict;  // typed once the verdict waits for its key
  } cases[] = {
      {"the farewell", "w4"},
      {"Ctrl-C at the verdict", "\x03"},  // a signal at once, not a key in turn
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch s;
    write_file(s / "file", "");
    // Sleeps return at once, so the typing takes no time.
    PtyProgram p(testing_support::shim_env({"TERM=xterm", "PC_SHIM_SLEEP_LOG=/dev/null",
                                            "XDG_STATE_HOME=" + (s / "file/state")}),
                 true, {"--keep-result"});
    // Keys typed before single-key mode would have their Return made a
    // line feed.
    ASSERT_TRUE(p.wait_for(sjis("検索Ｎｏ．を入力して下さい。 ")));
    // The whole consultation goes in at once; keys typed ahead are kept until the screens ask for
    // them.
    p.send(consultation_keys(answers_for(8, 6)));
    // Ctrl-C acts as soon as it arrives. Sent along with the answers it could end the run before
    // there is a verdict, and then there would be no result to report on.
    ASSERT_TRUE(p.wait_for(sjis("危険因子の学習 => t")));
    p.send(c.at_verdict);
    const auto end = p.wait_exit();
    EXPECT_EQ(testing_support::describe(end), "exit status 1");
    // The same line as through a pipe, but the terminal turns its line feed into \r\n on the way
    // out.
    const std::string line = "prostate-consult: result not kept: cannot make the folder '" + s.path() +
                             "/file/state': Not a directory\r\n";
    // The ending's last bytes (cursor shown, at the last row, erased), then
    // the line, once.
    EXPECT_TRUE(p.output().ends_with("\x1b[?25h\x1b[25;1H\x1b[K" + line)) << p.output().substr(p.output().size() - 200);
    EXPECT_EQ(count(p.output(), line), 1u);
    EXPECT_TRUE(testing_support::same_settings(p.settings(), p.settings_before()));
  }
}

// Puts one kind of file in place for each case, runs --results and compares output, messages and
// status. Lines that cannot be used are named on standard error and give status 1, while the good
// lines around them are still printed.
TEST(ResultsOptionTest, EachKindOfFileGivesItsOutputLinesAndStatus) {
  const std::string second = "2026-12-21T09:00:00+09:00,0,0,0.0,0.0\n";
  // make gets the path of the results file and may leave something there that is not a regular
  // file, or nothing at all. out and err are the complete streams, so a message too many fails the
  // case as much as a missing one.
  struct Case {
    const char* what;
    std::function<void(const std::string& file)> make;
    std::string out;
    std::string err;  // with @ for the file's path
    int status;
  } cases[] = {
      {"no file yet", [](const std::string&) {}, kHeader, "", 0},
      {"two results", [&](const std::string& f) { write_file(f, kHeader + kRecord + second); },
       kHeader + kRecord + second, "", 0},
      {"the last line without its end of line",
       [&](const std::string& f) { write_file(f, kHeader + kRecord.substr(0, kRecord.size() - 1)); }, kHeader + kRecord,
       "", 0},
      {"a line of garbage", [&](const std::string& f) { write_file(f, kHeader + kRecord + "oops\n" + second); },
       kHeader + kRecord + second, "prostate-consult: '@', line 3: not a result; skipped\n", 1},
      {"bytes that are not UTF-8", [&](const std::string& f) { write_file(f, kHeader + "\xff\xfe,8\n" + kRecord); },
       kHeader + kRecord, "prostate-consult: '@', line 2: not plain UTF-8 text; skipped\n", 1},
      {"a very long line",
       [&](const std::string& f) { write_file(f, kHeader + kRecord + std::string(200000, '7') + "\n" + second); },
       kHeader + kRecord + second, "prostate-consult: '@', line 3: longer than 1024 bytes; skipped\n", 1},
      {"a result cut short and another glued to it",
       [&](const std::string& f) { write_file(f, kHeader + "2026-12-20T14:05:09+09:00,8,6,73.\n" + second); },
       kHeader + second, "prostate-consult: '@', line 2: not a result; skipped\n", 1},
      {"the header alone without its end of line",
       [](const std::string& f) { write_file(f, kHeader.substr(0, kHeader.size() - 1)); }, kHeader, "", 0},
      // 1024 bytes is the longest line judged by what it holds.
      {"lines of 1024 and 1025 bytes",
       [&](const std::string& f) {
         // The line of 1024 sevens is still within the limit, so it is judged by its content and
         // is not a result. The one of 1025 is turned down for its length. The good record behind
         // them shows that reading picks up again at the next line.
         write_file(f, kHeader + std::string(1024, '7') + "\n" + std::string(1025, '7') + "\n" + kRecord);
       },
       kHeader + kRecord,
       "prostate-consult: '@', line 2: not a result; skipped\n"
       "prostate-consult: '@', line 3: longer than 1024 bytes; skipped\n",
       1},
      {"an overlong last line with no end of line",
       [&](const std::string& f) { write_file(f, kHeader + kRecord + std::string(5000, '7')); }, kHeader + kRecord,
       "prostate-consult: '@', line 3: longer than 1024 bytes; skipped\n", 1},
      {"a last line of 1024 bytes with no end of line",
       [&](const std::string& f) { write_file(f, kHeader + kRecord + std::string(1024, '7')); }, kHeader + kRecord,
       "prostate-consult: '@', line 3: not a result; skipped\n", 1},
      {"controls and what is past Unicode",
       [&](const std::string& f) {
         // Three lines that must not get through to a terminal: one ending in DEL, one with
         // U+009B, a control that takes two bytes in UTF-8, and one with the bytes for 0x110000,
         // one past the last Unicode character. The literal is split after \x9b because a
         // hexadecimal escape would take in the 6 and 7 that follow.
         write_file(f, kHeader + "2026-12-20T14:05:09+09:00,8,6,73.0,67.0\x7f\n" +
                           "2026-12-20T14:05:09+09:00,8,6,73.0,\xc2\x9b" "67.0\n" + "\xf4\x90\x80\x80\n" + second);
       },
       kHeader + second,
       "prostate-consult: '@', line 2: not plain UTF-8 text; skipped\n"
       "prostate-consult: '@', line 3: not plain UTF-8 text; skipped\n"
       "prostate-consult: '@', line 4: not plain UTF-8 text; skipped\n",
       1},
      {"scores no verdict can give",
       [&](const std::string& f) {
         // The highest scores in these tests are 11 and 9, which give 100.0 for both indexes. The
         // first line is far over that with 99; the second has a good 11 and a 10 that is too high
         // by one.
         write_file(f, kHeader + "2026-12-20T14:05:09+09:00,99,6,73.0,67.0\n" +
                           "2026-12-20T14:05:09+09:00,11,10,73.0,67.0\n" + second);
       },
       kHeader + second,
       "prostate-consult: '@', line 2: not a result; skipped\n"
       "prostate-consult: '@', line 3: not a result; skipped\n",
       1},
      {"a FIFO", [](const std::string& f) { mkfifo(f.c_str(), 0600); }, "",
       "prostate-consult: '@' is not a regular file\n", 1},
      {"an empty file", [](const std::string& f) { write_file(f, ""); }, kHeader,
       "prostate-consult: '@' is empty: it does not even have its header\n", 1},
      {"no header", [&](const std::string& f) { write_file(f, kRecord + second); }, kHeader + kRecord + second,
       "prostate-consult: '@', line 1: the header is missing; the results are read without it\n", 1},
      {"another program's file", [](const std::string& f) { write_file(f, "name,email\nx,y\n"); }, "",
       "prostate-consult: '@' is not a results file: its first line is not "
       "\"date,hypertrophy,cancer,hypertrophy_index,cancer_index\"\n",
       1},
      {"a symbolic link",
       [&](const std::string& f) {
         // The link leads to a sound results file, so the refusal can come from the link alone.
         write_file(f + ".real", kHeader + kRecord);
         fs::create_symlink(f + ".real", f);
       },
       "", "prostate-consult: '@' is a symbolic link: refused\n", 1},
      {"a folder", [](const std::string& f) { fs::create_directories(f); }, "",
       "prostate-consult: '@' is not a regular file\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch s;
    const std::string file = results_file(s);
    // The folders are made beforehand, because mkfifo and create_symlink do not make them as
    // write_file does.
    fs::create_directories(fs::path(file).parent_path());
    c.make(file);
    // Taken before the run, to be compared with the file afterwards. For the case with no file
    // both are "(none)".
    const std::string before = read_file(file);
    // The time limit is for the FIFO, where a run that opened it and waited would otherwise not
    // come back.
    const auto run = run_bounded("", state_env(s), {"--results"});
    EXPECT_EQ(testing_support::describe(run.ending), "exit status " + std::to_string(c.status));
    EXPECT_EQ(run.out, c.out);
    std::string err = c.err;
    for (std::size_t at; (at = err.find('@')) != std::string::npos;) err.replace(at, 1, file);
    EXPECT_EQ(run.err, err);
    // Reading changes nothing.
    EXPECT_EQ(read_file(file), before);
  }
}

// The file is read 64 KiB at a time: lines of differing lengths put the
// read boundaries at different places in the lines across them.
TEST(ResultsOptionTest, LinesAcrossTheReadBoundariesAreReadWhole) {
  Scratch s;
  std::string file = kHeader;
  for (int i = 0; file.size() < 4 * 65536 + 100; ++i)
    file += "2026-12-20T14:05:09+09:00," + std::to_string(i % 12) + "," + std::to_string(i % 10) + "," +
            std::to_string(i % 100) + "." + std::to_string(i % 7 + 1) + "," + std::to_string(i % 37) + ".25\n";
  std::size_t cut = 0;  // lines that the boundaries fall inside
  // A boundary falls between two lines if the byte before it is a line feed; otherwise it cuts a
  // line, and the comparison adds 1.
  for (std::size_t at = 65536; at < file.size(); at += 65536) cut += file[at - 1] != '\n';
  // Makes sure that the file does what it is built for: at least three of its four boundaries must
  // cut a line, or a pass would say little.
  ASSERT_GE(cut, 3u);
  write_file(results_file(s), file);
  const auto run = run_piped("", state_env(s), {"--results"});
  EXPECT_EQ(testing_support::describe(run.ending), "exit status 0");
  EXPECT_EQ(run.err, "");
  // Compared with == inside EXPECT_TRUE, so that a failure prints the two sizes and not two texts
  // of a quarter of a megabyte.
  EXPECT_TRUE(run.out == file) << "the output differs from the file, " << run.out.size() << " bytes of "
                               << file.size();
}

// A full device for standard output is a write error, whether the output is
// the header alone or written in several pieces.
TEST(ResultsOptionTest, IntoAFullDeviceExitsOne) {
  // Over 200000 bytes, more than three reads of 64 KiB, so the output does not go out in a single
  // piece.
  std::string many = kHeader;
  while (many.size() < 200000) many += kRecord;
  // A null pointer stands for no file at all, where --results still has a header to print and so
  // still meets the full device.
  const std::string* const files[] = {nullptr, &kHeader, &many};
  for (const std::string* contents : files) {
    SCOPED_TRACE(contents == nullptr ? "no file" : std::to_string(contents->size()) + " bytes");
    Scratch s;
    if (contents != nullptr) write_file(results_file(s), *contents);
    const int in = testing_support::memory_file(""), err = testing_support::memory_file("");
    // /dev/full opens like any other device and then fails each write with ENOSPC.
    const int full = open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    const auto ending = testing_support::wait_program(testing_support::start_program({in, full, err}, state_env(s),
                                                                                     {"--results"}));
    EXPECT_EQ(testing_support::describe(ending), "exit status 1");
    // Exactly one message, also for the large file, whose output takes several writes.
    EXPECT_EQ(testing_support::contents_of(err), "prostate-consult: write error: No space left on device\n");
    for (int fd : {in, err, full}) close(fd);
  }
}

// The path goes to a terminal, so an ESC in it is shown as its escape.
TEST(ResultsOptionTest, AControlInThePathIsShownEscaped) {
  // A regular file whose name holds an ESC stands where a folder is needed, so both options fail
  // and have to name that path.
  Scratch s;
  write_file(s / "\x1b[31m", "");
  const std::string state = s / "\x1b[31m/state";
  // The doubled backslash puts a backslash, an x, 1 and b into the expected text: four visible
  // characters in place of the one ESC byte.
  const std::string shown = s.path() + "/\\x1b[31m/state";
  const auto read = run_piped("", {"LANG=C", "XDG_STATE_HOME=" + state}, {"--results"});
  EXPECT_EQ(read.err, "prostate-consult: cannot open '" + shown + "/prostate-consult/results.csv': Not a directory\n");
  const auto kept = run_piped(kKeys, {"LANG=C", "XDG_STATE_HOME=" + state}, {"--keep-result"});
  EXPECT_EQ(kept.err, "prostate-consult: result not kept: cannot make the folder '" + shown + "': Not a directory\n");
}

// --results in one place, --import-results of its output in another: the
// same results, from a file or from standard input.
TEST(ImportResultsTest, WhatResultsPrintsImportsIntoAnEmptyPlaceAsTheSameResults) {
  // One scratch folder is where the results come from; a new one for each source below is where
  // they go, so the second import does not find the first one's records.
  Scratch from;
  const std::string twice = consultation_keys(answers_for(8, 6)) + "w" + consultation_keys(answers_for(11, 9)) + "w4";
  ASSERT_EQ(testing_support::describe(run_piped(twice, state_env(from), {"--keep-result"}).ending), "exit status 0");
  const auto printed = run_piped("", state_env(from), {"--results"});
  // The header and two records. Without this check, an export that lost a record could still agree
  // with its own import.
  ASSERT_EQ(count(printed.out, "\n"), 3u) << printed.out;
  write_file(from / "saved.csv", printed.out);
  for (const std::string& source : {from / "saved.csv", std::string("-")}) {
    SCOPED_TRACE(source);
    Scratch to;
    // The same text is on standard input in both rounds, though only "-" names it as the source.
    const auto imported = run_piped(printed.out, state_env(to), {"--import-results", source});
    EXPECT_EQ(testing_support::describe(imported.ending), "exit status 0");
    EXPECT_EQ(imported.out, "2 results added, 0 already kept, 0 lines not read\n");
    EXPECT_EQ(imported.err, "");
    EXPECT_EQ(run_piped("", state_env(to), {"--results"}).out, printed.out);
    // A file made by an import must be as private as one made by keeping a result.
    EXPECT_EQ(mode_of(results_file(to)), 0600u);
  }
}

TEST(ImportResultsTest, AddsWhatIsNotKeptYetAndChangesNothingElse) {
  const std::string second = "2026-12-21T09:00:00+09:00,0,0,0.0,0.0\n";
  const std::string third = "2026-12-22T09:00:00+09:00,11,9,100.0,100.0\n";
  const std::string none = "(none)";
  struct Case {
    const char* what;
    std::string kept;    // the results file before, or none
    std::string source;  // the file imported
    std::string after;   // the results file after
    std::string out;
    std::string err;  // with @ for the source, % for the results file
    int status;
    std::vector<std::string> env = {};
  } cases[] = {
      {"into no file yet", none, kHeader + kRecord + second, kHeader + kRecord + second,
       "2 results added, 0 already kept, 0 lines not read\n", "", 0},
      {"what is there already, twice over, and the same result at another time of day", kHeader + kRecord,
       kHeader + second + kRecord + second + "2026-12-20T14:05:10+09:00,8,6,73.0,67.0\n",
       kHeader + kRecord + second + "2026-12-20T14:05:10+09:00,8,6,73.0,67.0\n",
       "2 results added, 2 already kept, 0 lines not read\n", "", 0},
      {"bad lines, named by their numbers", kHeader + kRecord,
       kHeader + "oops\n" + second + "2026-12-20T14:05:09+09:00,99,6,73.0,67.0\n" + third + "\xff\n",
       kHeader + kRecord + second + third, "2 results added, 0 already kept, 3 lines not read\n",
       "prostate-consult: '@', line 2: not a result; skipped\n"
       "prostate-consult: '@', line 4: not a result; skipped\n"
       "prostate-consult: '@', line 6: not plain UTF-8 text; skipped\n",
       1},
      {"two files joined, each with its header", none, kHeader + kRecord + kHeader + second,
       kHeader + kRecord + second, "2 results added, 0 already kept, 0 lines not read\n", "", 0},
      {"no header", none, kRecord, kHeader + kRecord, "1 result added, 0 already kept, 0 lines not read\n",
       "prostate-consult: '@', line 1: the header is missing; the results are read without it\n", 1},
      {"the header alone", none, kHeader, none, "0 results added, 0 already kept, 0 lines not read\n", "", 0},
      {"another program's file", kHeader + kRecord, "name,email\n" + kRecord, kHeader + kRecord, "",
       "prostate-consult: '@' is not a results file: its first line is not "
       "\"date,hypertrophy,cancer,hypertrophy_index,cancer_index\"\n",
       1},
      {"an empty file", kHeader, "", kHeader, "0 results added, 0 already kept, 0 lines not read\n",
       "prostate-consult: '@' is empty: it does not even have its header\n", 1},
      {"into another program's file", "name,email\n", kHeader + kRecord, "name,email\n", "",
       "prostate-consult: results not imported: '%' does not begin with the results header: left as it is\n", 1},
      {"into a file whose last line was cut short", kHeader + "2026-12-20T14:05:09+09:00,8,6,7", kHeader + kRecord,
       kHeader + "2026-12-20T14:05:09+09:00,8,6,7\n" + kRecord, "1 result added, 0 already kept, 0 lines not read\n",
       "", 0},
      {"into the header alone without its end of line", kHeader.substr(0, kHeader.size() - 1), kHeader + kRecord,
       kHeader + kRecord, "1 result added, 0 already kept, 0 lines not read\n", "", 0},
      {"only what is kept already, into a file whose last line was cut short",
       kHeader + kRecord + "2026-12-20T14:05:09+09:00,8,6,7", kHeader + kRecord,
       kHeader + kRecord + "2026-12-20T14:05:09+09:00,8,6,7", "0 results added, 1 already kept, 0 lines not read\n", "",
       0},
      {"into no file yet, its folders made at the same moment by another run", none, kHeader + kRecord,
       kHeader + kRecord, "1 result added, 0 already kept, 0 lines not read\n", "", 0,
       testing_support::shim_env({"PC_SHIM_MKDIR_RACE=1"})},
      {"in writes cut short and interrupted", none, kHeader + kRecord + second + third,
       kHeader + kRecord + second + third, "3 results added, 0 already kept, 0 lines not read\n", "", 0,
       testing_support::shim_env({"PC_SHIM_SHORT_FILE_WRITES=1"})},
      {"onto a full disk", kHeader + kRecord, kHeader + second + third, kHeader + kRecord, "",
       "prostate-consult: results not imported: cannot write to '%': No space left on device\n", 1,
       testing_support::shim_env({"PC_SHIM_DISK_ROOM=50"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch s;
    if (c.kept != none) write_file(results_file(s), c.kept);
    write_file(s / "import.csv", c.source);
    std::vector<std::string> env = state_env(s, c.env);
    const auto run = run_piped("", env, {"--import-results", s / "import.csv"});
    EXPECT_EQ(testing_support::describe(run.ending), "exit status " + std::to_string(c.status));
    EXPECT_EQ(run.out, c.out);
    std::string err = c.err;
    for (std::size_t at; (at = err.find('@')) != std::string::npos;) err.replace(at, 1, s / "import.csv");
    for (std::size_t at; (at = err.find('%')) != std::string::npos;) err.replace(at, 1, results_file(s));
    EXPECT_EQ(run.err, err);
    EXPECT_EQ(read_file(results_file(s)), c.after);
  }
}

// Five results as --results writes them, and the same file opened in a
// spreadsheet and saved as CSV again (LibreOffice Calc 7.4, its CSV options
// as they come: whole indexes lose their ".0").
const std::string kExported =
    kHeader +
    "2026-10-01T09:15:00+09:00,11,9,100.0,100.0\n"
    "2026-11-02T10:30:05+09:00,8,6,73.0,67.0\n"
    "2026-12-03T08:00:41+09:00,5,5,46.0,56.0\n"
    "2027-01-04T19:45:00+09:00,3,2,27.27272727,22.2\n"
    "2027-02-05T07:05:09+09:00,0,0,0.0,0.0\n";

std::string saved_by_calc() {
  std::ifstream in(PC_FIXTURES_DIR "/results-saved-by-calc.csv", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string with_crlf(const std::string& lf) {
  std::string crlf;
  for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return crlf;
}

// A file saved again by a spreadsheet comes back as the same results, in the
// one spelling the program writes: with a mark before it and CRLF line ends
// (as a spreadsheet's "CSV UTF-8" writes it), or a blank line at its end. Into
// the place the originals came from it adds nothing and changes nothing.
TEST(ImportResultsTest, AFileSavedAgainByASpreadsheetComesBackAsTheSameResults) {
  const std::string calc = saved_by_calc();
  ASSERT_NE(calc, kExported);
  ASSERT_NE(calc.find(",8,6,73,67\n"), std::string::npos) << calc;
  const std::string mark = "\xEF\xBB\xBF";
  const std::pair<const char*, std::string> sources[] = {
      {"as the spreadsheet saved it", calc},
      {"with CRLF line ends", with_crlf(calc)},
      {"with a byte order mark and CRLF line ends", mark + with_crlf(calc)},
      {"with a byte order mark alone", mark + calc},
      {"with a blank last line", calc + "\n"},
      {"with a blank last line and CRLF line ends", with_crlf(calc + "\n")},
      {"the original with CRLF line ends", with_crlf(kExported)},
  };
  for (const auto& [what, source] : sources) {
    SCOPED_TRACE(what);
    Scratch s;
    write_file(s / "saved.csv", source);
    const auto imported = run_piped("", state_env(s), {"--import-results", s / "saved.csv"});
    EXPECT_EQ(testing_support::describe(imported.ending), "exit status 0");
    EXPECT_EQ(imported.out, "5 results added, 0 already kept, 0 lines not read\n");
    EXPECT_EQ(imported.err, "");
    // The round trip gives back the bytes exported.
    EXPECT_EQ(read_file(results_file(s)), kExported);
    const auto shown = run_piped("", state_env(s), {"--results"});
    EXPECT_EQ(shown.out, kExported);
    // Where the originals are kept, it is all there already.
    const auto again = run_piped("", state_env(s), {"--import-results", s / "saved.csv"});
    EXPECT_EQ(testing_support::describe(again.ending), "exit status 0");
    EXPECT_EQ(again.out, "0 results added, 5 already kept, 0 lines not read\n");
    EXPECT_EQ(read_file(results_file(s)), kExported);
    // And --results reads such a file in the results file's place too.
    write_file(results_file(s), source);
    const auto in_place = run_piped("", state_env(s), {"--results"});
    EXPECT_EQ(testing_support::describe(in_place.ending), "exit status 0");
    EXPECT_EQ(in_place.out, kExported);
    EXPECT_EQ(in_place.err, "");
  }
}

// Nothing else a spreadsheet might write is widened: each such line is named
// as ever, and a blank line is nothing only at the very end.
TEST(ImportResultsTest, OtherSpellingsStayLinesNotRead) {
  const std::string source = with_crlf(kHeader +
                                       "2026-11-02T10:30:05+09:00,8,6,73.00,67\n"      // a trailing zero
                                       "\"2026-11-02T10:30:05+09:00\",8,6,73,67\n"    // a field in quotes
                                       "2026-11-02T10:30:05+09:00;8;6;73;67\n"        // another separator
                                       "2026-11-02T10:30:05+09:00,8,6,101,67\n"       // over the range
                                       "\n"                                           // blank, not last
                                       "Date,Hypertrophy,Cancer,Hypertrophy_index,Cancer_index\n"
                                       "2026-02-29T10:30:05+09:00,8,6,73,67\n"        // no such day
                                       "2026-12-03T08:00:41+09:00,5,5,46,56\n"
                                       "\n");
  Scratch s;
  write_file(s / "saved.csv", source);
  const auto run = run_piped("", state_env(s), {"--import-results", s / "saved.csv"});
  EXPECT_EQ(testing_support::describe(run.ending), "exit status 1");
  EXPECT_EQ(run.out, "1 result added, 0 already kept, 7 lines not read\n");
  std::string err;
  for (int line = 2; line <= 8; ++line)
    err += "prostate-consult: '" + (s / "saved.csv") + "', line " + std::to_string(line) + ": not a result; skipped\n";
  EXPECT_EQ(run.err, err);
  EXPECT_EQ(read_file(results_file(s)), kHeader + "2026-12-03T08:00:41+09:00,5,5,46.0,56.0\n");
}

// A table of dates at each edge of the calendar, imported: the days that are
// not are named as lines not read.
TEST(ImportResultsTest, OnlyDatesTheCalendarHasAreTaken) {
  const std::pair<const char*, bool> dates[] = {
      {"2026-01-31T12:00:00", true},  {"2026-04-30T23:59:59", true},  {"2026-04-31T12:00:00", false},
      {"2026-02-28T00:00:00", true},  {"2026-02-29T12:00:00", false}, {"2024-02-29T12:00:00", true},
      {"1900-02-29T12:00:00", false}, {"2000-02-29T12:00:00", true},  {"2026-12-31T12:00:00", true},
      {"2026-12-32T12:00:00", false}, {"2026-06-31T12:00:00", false}, {"2026-05-01T24:00:00", false},
      {"2026-05-01T23:60:00", false}, {"2026-05-01T10:00:60", true},  {"2026-05-01T10:00:61", false},
  };
  std::string source = kHeader, kept = kHeader, err;
  Scratch s;
  int line = 1, bad = 0;
  for (auto [date, exists] : dates) {
    const std::string record = std::string(date) + "+09:00,8,6,73.0,67.0\n";
    source += record;
    ++line;
    if (exists) kept += record;
    else {
      ++bad;
      err += "prostate-consult: '" + (s / "dates.csv") + "', line " + std::to_string(line) + ": not a result; skipped\n";
    }
  }
  write_file(s / "dates.csv", source);
  const auto run = run_piped("", state_env(s), {"--import-results", s / "dates.csv"});
  EXPECT_EQ(run.err, err);
  EXPECT_EQ(run.out, std::to_string(line - 1 - bad) + " results added, 0 already kept, " + std::to_string(bad) +
                         " lines not read\n");
  EXPECT_EQ(read_file(results_file(s)), kept);
}

TEST(ImportResultsTest, ASourceThatCannotBeOpenedOrReadAddsNothing) {
  // The two cases fail at different points. The missing file fails on opening and gives no counts;
  // the folder opens, fails on the first read and still gets its line of zeros. Both end with
  // status 1.
  struct Case {
    const char* what;
    std::string name;  // in the scratch folder
    std::string out;
    std::string err;  // with @ for the source
  } cases[] = {
      {"a missing file", "missing.csv", "", "prostate-consult: cannot open '@': No such file or directory\n"},
      // A folder opens, but reading it fails: that is said, not taken for
      // an empty source.
      {"a folder", "folder", "0 results added, 0 already kept, 0 lines not read\n",
       "prostate-consult: cannot read '@': Is a directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch s;
    fs::create_directory(s / "folder");
    const auto run = run_piped("", state_env(s), {"--import-results", s / c.name});
    EXPECT_EQ(testing_support::describe(run.ending), "exit status 1");
    EXPECT_EQ(run.out, c.out);
    std::string err = c.err;
    for (std::size_t at; (at = err.find('@')) != std::string::npos;) err.replace(at, 1, s / c.name);
    EXPECT_EQ(run.err, err);
    // "a" is the topmost folder of the state path, so if it is missing none of the folders below
    // it were made either.
    EXPECT_FALSE(fs::exists(s / "a")) << "a folder was made for the results";
  }
}

// Whether pid waits for a lock, as Linux lists the locks: a waiter's line
// reads "3: -> FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF".
bool waits_for_lock(pid_t pid) {
  // Where the list cannot be opened no line is read and the answer is false, the same as for a run
  // that is not waiting. The tests that use this look for the list first and skip themselves
  // without it.
  std::ifstream locks("/proc/locks");
  for (std::string line; std::getline(locks, line);) {
    std::istringstream words(line);
    std::string number, arrow, kind, advisory, mode;
    pid_t who = 0;
    // In the line of a lock that is held there is no arrow, so the words move up by one: arrow
    // gets "FLOCK", and who gets the number at the start of the device field. The test for "->" is
    // what keeps such a line from matching.
    if (words >> number >> arrow >> kind >> advisory >> mode >> who && arrow == "->" && who == pid) return true;
  }
  return false;
}

// Every run that writes the file takes its lock first: with the lock held
// here, the run waits and writes nothing, and goes on once it is let go. A
// signal the run handles (SIGCONT, as fg sends it after Ctrl-Z) only
// interrupts the wait, which goes on.
TEST(ResultsLockTest, AWriterWaitsWhileTheLockIsHeldElsewhere) {
  const std::string second = "2026-12-21T09:00:00+09:00,0,0,0.0,0.0\n";
  // added is a pattern for what the file gains once the lock is free. The import also brings
  // kRecord, which is in the file already, so one new record is expected from it.
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string input;
    std::string added;  // a pattern
  } cases[] = {
      {"keeping a result", {"--keep-result"}, kKeys, "[-0-9T:]{19}\\+09:00,8,6,73\\.0,67\\.0\n"},
      {"importing results", {"--import-results", "-"}, kHeader + kRecord + second,
       "2026-12-21T09:00:00\\+09:00,0,0,0\\.0,0\\.0\n"},
  };
  if (!std::ifstream("/proc/locks")) GTEST_SKIP() << "no list of locks to watch the run by";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch s;
    write_file(results_file(s), kHeader + kRecord);
    // flock asks for no write access, so a descriptor opened for reading can hold the exclusive
    // lock.
    const int held = open(results_file(s).c_str(), O_RDONLY);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    const int in = testing_support::memory_file(c.input), null = open("/dev/null", O_WRONLY);
    const pid_t pid = testing_support::start_program({in, null, null}, state_env(s), c.args);
    bool waiting = false, ended = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int status = 0;
    // Ends when the run is seen waiting, when it has ended, or at the deadline. waitpid also
    // collects a run that has ended, so ended has to be remembered: its pid must not be waited for
    // again.
    while (!(waiting = waits_for_lock(pid)) && !(ended = waitpid(pid, &status, WNOHANG) == pid) &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_TRUE(waiting) << (ended ? "the run ended without waiting for the lock" : "the run never waited");
    if (waiting) {
      kill(pid, SIGCONT);
      // Time for the signal to be taken, then for the wait to begin again.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      // Uses what is left of the same ten seconds. The run must show up as a waiter once more,
      // which proves that the signal did not make it give up or go on without the lock.
      while (!(waiting = waits_for_lock(pid)) && !(ended = waitpid(pid, &status, WNOHANG) == pid) &&
             std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      EXPECT_TRUE(waiting) << "the run stopped waiting when a signal came";
    }
    // The lock is still held here, so a byte added by now was written without it. Reading needs no
    // lock, for flock binds only those who ask for it.
    EXPECT_EQ(read_file(results_file(s)), kHeader + kRecord);
    // Unlocking frees the lock even if a copy of the descriptor is open elsewhere, whereas close
    // frees it with the last copy.
    flock(held, LOCK_UN);
    close(held);
    // A run that ended early was collected in one of the loops above, so there is nothing left to
    // wait for.
    if (!ended) {
      EXPECT_EQ(testing_support::describe(testing_support::wait_program(pid)), "exit status 0");
    }
    for (int fd : {in, null}) close(fd);
    const std::string file = read_file(results_file(s));
    ASSERT_TRUE(file.starts_with(kHeader + kRecord)) << file;
    EXPECT_TRUE(std::regex_match(file.substr(kHeader.size() + kRecord.size()), std::regex(c.added))) << file;
  }
}

// A run that makes the file and cannot write its header takes it away
// again. One that waited meanwhile on that file's lock keeps its result in
// a file made anew, not in the one taken away, where it would be lost.
TEST(ResultsLockTest, AWriterWhoseFileIsTakenAwayWhileItWaitsMakesItAnew) {
  if (!std::ifstream("/proc/locks")) GTEST_SKIP() << "no list of locks to watch the run by";
  Scratch s;
  // An empty file is what another run leaves between making the file and writing its header.
  write_file(results_file(s), "");
  const int held = open(results_file(s).c_str(), O_RDONLY);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  const int in = testing_support::memory_file(kKeys), null = open("/dev/null", O_WRONLY);
  const pid_t pid = testing_support::start_program({in, null, null}, state_env(s), {"--keep-result"});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The file must not be taken away until the run has opened it and is waiting for its lock;
  // before that, the run would simply find no file and make one.
  while (!waits_for_lock(pid) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_TRUE(waits_for_lock(pid));
  // Removed while the lock is still held. In the other order the run could get the lock first and
  // write to the old file before it went.
  unlink(results_file(s).c_str());
  flock(held, LOCK_UN);
  close(held);
  EXPECT_EQ(testing_support::describe(testing_support::wait_program(pid)), "exit status 0");
  for (int fd : {in, null}) close(fd);
  const std::string file = read_file(results_file(s));
  // A result written to the removed file would be gone with it and read_file would give "(none)".
  // The new file must start with a header of its own and hold that one record.
  EXPECT_TRUE(std::regex_match(file, std::regex(kHeader + "[-0-9T:]{19}\\+09:00,8,6,73\\.0,67\\.0\n"))) << file;
}

// Waits until pred holds or ten seconds have passed; whether it held.
bool wait_until(const std::function<bool()>& pred) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// --results reads under a shared lock: while a writer holds the lock with
// its line half written, the reader waits, and then reads the line whole.
TEST(ResultsLockTest, ResultsWaitsForAWriterAndReadsItsLineWhole) {
  if (!std::ifstream("/proc/locks")) GTEST_SKIP() << "no list of locks to watch the run by";
  const std::string second = "2026-12-21T09:00:00+09:00,0,0,0.0,0.0\n";
  Scratch s;
  write_file(results_file(s), kHeader + kRecord);
  const int writer = open(results_file(s).c_str(), O_WRONLY | O_APPEND);
  ASSERT_EQ(flock(writer, LOCK_EX), 0);
  ASSERT_EQ(write(writer, second.data(), 20), 20);
  const int in = testing_support::memory_file(""), out = testing_support::memory_file(""),
            err = testing_support::memory_file("");
  const pid_t pid = testing_support::start_program({in, out, err}, state_env(s), {"--results"});
  int status = 0;
  bool ended = false;
  EXPECT_TRUE(wait_until([&] { return waits_for_lock(pid) || (ended = waitpid(pid, &status, WNOHANG) == pid); }));
  EXPECT_FALSE(ended) << "the reader did not wait for the writer";
  ASSERT_EQ(write(writer, second.data() + 20, second.size() - 20), static_cast<ssize_t>(second.size() - 20));
  flock(writer, LOCK_UN);
  close(writer);
  if (!ended) {
    EXPECT_EQ(testing_support::describe(testing_support::wait_program(pid)), "exit status 0");
  }
  EXPECT_EQ(testing_support::contents_of(out), kHeader + kRecord + second);
  EXPECT_EQ(testing_support::contents_of(err), "");
  for (int fd : {in, out, err}) close(fd);
}

// The reader lets the lock go before it writes: a reader of its output that
// is slow (here one that reads nothing yet) holds up no run keeping results.
TEST(ResultsLockTest, ResultsHoldsUpNoWriterWhileItsOutputWaits) {
  Scratch s;
  std::string many = kHeader;
  while (many.size() < 400000) many += kRecord;
  write_file(results_file(s), many);
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  const int in = testing_support::memory_file(""), null = open("/dev/null", O_WRONLY);
  const pid_t reader = testing_support::start_program({in, pipe_fds[1], null}, state_env(s), {"--results"});
  close(pipe_fds[1]);
  // Its output has begun, and fills the pipe.
  pollfd ready{pipe_fds[0], POLLIN, 0};
  ASSERT_EQ(poll(&ready, 1, 10000), 1);
  write_file(s / "more.csv", kHeader + "2026-12-21T09:00:00+09:00,0,0,0.0,0.0\n");
  const auto imported = run_bounded("", state_env(s), {"--import-results", s / "more.csv"});
  EXPECT_EQ(testing_support::describe(imported.ending), "exit status 0");
  EXPECT_EQ(imported.out, "1 result added, 0 already kept, 0 lines not read\n");
  const std::string shown = testing_support::read_to_end(pipe_fds[0]);
  EXPECT_EQ(testing_support::describe(testing_support::wait_program(reader)), "exit status 0");
  EXPECT_TRUE(shown == many) << shown.size() << " bytes of " << many.size();
  for (int fd : {in, null, pipe_fds[0]}) close(fd);
}

// A run ended while it waits for the lock to keep the verdict it has shown
// says that the result was not kept; the file is as it was.
TEST(ResultsLockTest, ARunEndedWhileItWaitsToKeepSaysTheResultWasNotKept) {
  if (!std::ifstream("/proc/locks")) GTEST_SKIP() << "no list of locks to watch the run by";
  struct Case {
    int sig;
    std::string ending;
  } cases[] = {{SIGINT, "exit status 1"}, {SIGTERM, "signal " + std::to_string(SIGTERM) + " (" + strsignal(SIGTERM) + ")"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(strsignal(c.sig));
    Scratch s;
    write_file(results_file(s), kHeader + kRecord);
    const int held = open(results_file(s).c_str(), O_RDONLY);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    const int in = testing_support::memory_file(kKeys), out = testing_support::memory_file(""),
              err = testing_support::memory_file("");
    const pid_t pid = testing_support::start_program({in, out, err}, state_env(s), {"--keep-result"});
    ASSERT_TRUE(wait_until([&] { return waits_for_lock(pid); }));
    kill(pid, c.sig);
    EXPECT_EQ(testing_support::describe(testing_support::wait_program(pid)), c.ending);
    EXPECT_EQ(testing_support::contents_of(err),
              "prostate-consult: result not kept: interrupted while waiting for the lock on '" + results_file(s) + "'\n");
    EXPECT_EQ(read_file(results_file(s)), kHeader + kRecord);
    flock(held, LOCK_UN);
    for (int fd : {held, in, out, err}) close(fd);
  }
}

// Imports let go at the same moment into one empty place: one header, and
// each result once, for the lock lets one writer in at a time.
TEST(ResultsLockTest, ImportsAtOnceIntoAnEmptyPlaceGiveOneHeaderAndEachResultOnce) {
  if (!std::ifstream("/proc/locks")) GTEST_SKIP() << "no list of locks to watch the runs by";
  std::vector<std::string> records;
  for (int day = 1; day <= 12; ++day)
    records.push_back("2026-12-" + std::string(day < 10 ? "0" : "") + std::to_string(day) + "T09:00:00+09:00," +
                      std::to_string(day % 12) + ",3,46.0,56.0\n");
  Scratch s;
  write_file(results_file(s), "");
  const int held = open(results_file(s).c_str(), O_RDONLY);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  const int null = open("/dev/null", O_WRONLY);
  std::vector<pid_t> runs;
  std::vector<int> fds;
  for (int i = 0; i < 8; ++i) {
    // Each source overlaps the next.
    std::string source = kHeader;
    for (int k = 0; k < 5; ++k) source += records[static_cast<std::size_t>(i + k) % records.size()];
    fds.push_back(testing_support::memory_file(source));
    runs.push_back(testing_support::start_program({fds.back(), null, null}, state_env(s), {"--import-results", "-"}));
  }
  EXPECT_TRUE(wait_until([&] { return std::all_of(runs.begin(), runs.end(), waits_for_lock); }));
  flock(held, LOCK_UN);
  close(held);
  for (pid_t pid : runs) EXPECT_EQ(testing_support::describe(testing_support::wait_program(pid)), "exit status 0");
  for (int fd : fds) close(fd);
  close(null);
  const std::string file = read_file(results_file(s));
  ASSERT_TRUE(file.starts_with(kHeader)) << file;
  std::vector<std::string> lines;
  for (std::size_t at = kHeader.size(); at < file.size();) {
    const std::size_t end = file.find('\n', at);
    lines.push_back(file.substr(at, end + 1 - at));
    at = end + 1;
  }
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, records) << file;
}

// --import-results - on a non-blocking pipe that is empty for a while waits
// for the rest, as the key reads do, and imports all of it.
TEST(ImportResultsTest, AStandardInputNotReadyYetIsWaitedFor) {
  if (!std::ifstream("/proc/self/stat")) GTEST_SKIP() << "no process states to watch the run by";
  const std::string second = "2026-12-21T09:00:00+09:00,0,0,0.0,0.0\n";
  Scratch s;
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  ASSERT_EQ(fcntl(pipe_fds[0], F_SETFL, O_NONBLOCK), 0);
  const std::string first = kHeader + kRecord;
  ASSERT_EQ(write(pipe_fds[1], first.data(), first.size()), static_cast<ssize_t>(first.size()));
  const int out = testing_support::memory_file(""), err = testing_support::memory_file("");
  const pid_t pid = testing_support::start_program({pipe_fds[0], out, err}, state_env(s), {"--import-results", "-"});
  // Once it has read what there is, and either waits (asleep) or has ended.
  int status = 0;
  bool ended = false;
  const auto asleep = [&] {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    const std::size_t paren = text.rfind(')');
    return paren != std::string::npos && paren + 2 < text.size() && text[paren + 2] == 'S';
  };
  EXPECT_TRUE(wait_until([&] {
    int queued = 0;
    ioctl(pipe_fds[0], FIONREAD, &queued);
    return queued == 0 && ((ended = waitpid(pid, &status, WNOHANG) == pid) || asleep());
  }));
  ASSERT_EQ(write(pipe_fds[1], second.data(), second.size()), static_cast<ssize_t>(second.size()));
  close(pipe_fds[1]);
  if (!ended) {
    EXPECT_EQ(testing_support::describe(testing_support::wait_program(pid)), "exit status 0");
  }
  EXPECT_EQ(testing_support::contents_of(err), "");
  EXPECT_EQ(testing_support::contents_of(out), "2 results added, 0 already kept, 0 lines not read\n");
  EXPECT_EQ(read_file(results_file(s)), kHeader + kRecord + second);
  for (int fd : {pipe_fds[0], out, err}) close(fd);
}

// Two results not kept, for two causes: the one line gives the first.
TEST(KeepResultTerminalTest, OfTwoReasonsTheFirstIsGiven) {
  Scratch s;
  write_file(s / "state/prostate-consult/results.csv", "name,email\n");
  PtyProgram p(testing_support::shim_env({"TERM=xterm", "PC_SHIM_SLEEP_LOG=/dev/null", "XDG_STATE_HOME=" + (s / "state")}),
               true, {"--keep-result"});
  ASSERT_TRUE(p.wait_for(sjis("検索Ｎｏ．を入力して下さい。 ")));
  p.send(consultation_keys(answers_for(8, 6)));
  ASSERT_TRUE(p.wait_for(sjis("危険因子の学習 => t")));
  // The first is not kept; the second meets a symbolic link.
  fs::remove(s / "state/prostate-consult/results.csv");
  fs::create_symlink(s / "elsewhere", s / "state/prostate-consult/results.csv");
  p.send("w" + consultation_keys(answers_for(0, 0)));
  ASSERT_TRUE(p.wait_for_count(sjis("危険因子の学習 => t"), 2));
  p.send("w4");
  EXPECT_EQ(testing_support::describe(p.wait_exit()), "exit status 1");
  EXPECT_TRUE(p.output().ends_with("prostate-consult: 2 results not kept: '" + s.path() +
                                   "/state/prostate-consult/results.csv' does not begin with the results header: "
                                   "left as it is\r\n"))
      << p.output().substr(p.output().size() - 200);
}

// A run whose first keep finds a full disk takes away the file it made, but
// never a file another has put in its place meanwhile.
TEST(KeepResultTest, AFileThatTookTheMadeFilesPlaceIsNotTakenAway) {
  if (!fs::exists("/proc/self/fd")) GTEST_SKIP() << "the shim finds the file's path through /proc";
  Scratch s;
  const auto run = run_piped(kKeys,
                             testing_support::shim_env({"TZ=JST-9", "XDG_STATE_HOME=" + (s / "a/b/state"),
                                                        "PC_SHIM_DISK_ROOM=0", "PC_SHIM_SWAP_AT_FULL=another's\n"}),
                             {"--keep-result"});
  EXPECT_EQ(testing_support::describe(run.ending), "exit status 1");
  EXPECT_EQ(run.err,
            "prostate-consult: result not kept: cannot write to '" + results_file(s) + "': No space left on device\n");
  EXPECT_EQ(read_file(results_file(s)), "another's\n");
}

// Where the file system has no locks, --results reads the file as it is,
// and a result cannot be kept, which is said.
TEST(ResultsOptionTest, WhereTheFileCannotBeLockedItIsReadAsItIs) {
  Scratch s;
  write_file(results_file(s), kHeader + kRecord);
  const auto shown = run_piped("", state_env(s, testing_support::shim_env({"PC_SHIM_NO_LOCKS=1"})), {"--results"});
  EXPECT_EQ(testing_support::describe(shown.ending), "exit status 0");
  EXPECT_EQ(shown.out, kHeader + kRecord);
  EXPECT_EQ(shown.err, "");
  const auto kept = run_piped(kKeys, state_env(s, testing_support::shim_env({"PC_SHIM_NO_LOCKS=1"})), {"--keep-result"});
  EXPECT_EQ(testing_support::describe(kept.ending), "exit status 1");
  EXPECT_EQ(kept.err, "prostate-consult: result not kept: cannot lock '" + results_file(s) + "': No locks available\n");
  EXPECT_EQ(read_file(results_file(s)), kHeader + kRecord);
}

// Neither HOME nor XDG_STATE_HOME is set. Unlike a file that does not exist yet, this is an error:
// not even the header is printed, and the status is 1.
TEST(ResultsOptionTest, WithoutAnyHomeSaysItCannotFindThem) {
  const auto run = run_piped("", {"LANG=C"}, {"--results"});
  EXPECT_EQ(testing_support::describe(run.ending), "exit status 1");
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "prostate-consult: cannot find the results: HOME is not set\n");
}

}  // namespace
