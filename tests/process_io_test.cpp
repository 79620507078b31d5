// The program as a Unix process: how it pauses, writes and reads when the
// kernel does not simply hand over every byte at once.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "dialogue/screens.hpp"
#include "support/count.hpp"
#include "support/golden.hpp"
#include "support/memory_io.hpp"
#include "support/program.hpp"
#include "support/shim.hpp"
#include "support/sjis.hpp"

namespace {

using testing::HasSubstr;
using testing_support::describe;
using testing_support::PtyProgram;
using testing_support::read_golden;
using testing_support::run_piped;
using testing_support::shim_env;
using testing_support::sjis;

const std::string kMenuPrompt = sjis("検索Ｎｏ．を入力して下さい。 ");
const std::string kFarewellEnd = "\x1b[5;33m (^_^) \r\n\r\n\r\n\x1b[0m";

// A scratch file the shim appends a line to per sleep, with the time asked for.
class SleepLog {
 public:
  SleepLog() {
    char name[] = "/tmp/pc-sleeps-XXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    path_ = name;
  }
  ~SleepLog() { unlink(path_.c_str()); }
  std::string env() const { return "PC_SHIM_SLEEP_LOG=" + path_; }
  std::size_t sleeps() const { return testing_support::count(contents(), "\n"); }
  long long total_nanoseconds() const {
    long long total = 0;
    std::istringstream lines(contents());
    for (long long ns = 0; lines >> ns;) total += ns;
    return total;
  }

 private:
  std::string contents() const {
    const int fd = open(path_.c_str(), O_RDONLY);
    const std::string s = fd < 0 ? "" : testing_support::read_to_end(fd);
    if (fd >= 0) close(fd);
    return s;
  }
  std::string path_;
};

TEST(TypingPauseTest, APipedRunNeverSleeps) {
  // Every screen that types: the preface, a consultation, the knowledge
  // screen and the farewell.
  SleepLog log;
  const auto run = run_piped("1\r" + read_golden("consultation_mixed_knowledge").keys + "4", shim_env({log.env()}));
  EXPECT_EQ(describe(run.ending), "exit status 0");
  EXPECT_TRUE(run.out.ends_with(kFarewellEnd));
  EXPECT_EQ(log.sleeps(), 0u) << "the typing pause slept into a pipe";
}

TEST(TypingPauseTest, ATerminalRunSleepsTenMillisecondsPerThousandTicks) {
  // The other side of the test above: the shim sees the pauses where they
  // belong, and they last as long as a user is meant to wait for each pair.
  SleepLog log;
  std::vector<std::string> env = shim_env({log.env()});
  env.push_back("TERM=xterm");
  PtyProgram p(env);
  ASSERT_TRUE(p.wait_for(kMenuPrompt));
  p.send("4");
  const auto end = p.wait_exit();
  EXPECT_EQ(describe(end), "exit status 0");
  ASSERT_GT(log.sleeps(), 0u) << "no pause on a terminal: is the shim still in the way of the sleep?";
  // The ticks the farewell's typing asks for, counted in memory.
  terminal::MemoryConsole farewell("4");
  terminal::run_until_halt(farewell.console, dialogue::run_dialogue);
  const long long asked = farewell.pause.total_ticks() * 10'000;  // 10 ms per 1000 ticks
  ASSERT_GT(asked, 0);
  // Each pause asks for what is left of its time, a little less than all.
  EXPECT_LE(log.total_nanoseconds(), asked);
  EXPECT_GE(log.total_nanoseconds(), asked / 10 * 9)
      << log.sleeps() << " sleeps for " << farewell.pause.pauses() << " pauses";
}

TEST(ShortWritesTest, EveryByteArrivesInOrderWhenWritesAreCutShort) {
  // Writes of one to three bytes, every fifth interrupted: the stream must be
  // the very same.
  for (const char* name : {"consultation_mixed_knowledge", "farewell"}) {
    SCOPED_TRACE(name);
    const auto golden = read_golden(name);
    const auto run = run_piped(golden.keys, shim_env({"PC_SHIM_SHORT_WRITES=1"}));
    EXPECT_TRUE(testing_support::same_stream(golden.stream, run.out));
    EXPECT_EQ(describe(run.ending), "exit status 0");
  }
}

TEST(WriteErrorTest, AFailedWriteEndsWithStatusOneAndSaysWhyUnlessThePipeClosed) {
  struct Case {
    const char* what;
    bool closed_pipe;  // else /dev/full
    const char* message;  // on standard error, or "" for none
  } cases[] = {
      // Whoever closed the pipe has stopped listening: nothing to tell them.
      {"closed pipe", true, ""},
      {"/dev/full", false, std::strerror(ENOSPC)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int out = -1;
    if (c.closed_pipe) {
      int fds[2];
      ASSERT_EQ(pipe(fds), 0);
      close(fds[0]);
      out = fds[1];
    } else {
      out = open("/dev/full", O_WRONLY);
      ASSERT_GE(out, 0);
    }
    const int in = testing_support::memory_file("x4"), err = testing_support::memory_file("");
    const pid_t pid = testing_support::start_program({in, out, err});
    close(out);
    const auto end = testing_support::wait_program(pid);
    const std::string said = testing_support::contents_of(err);
    close(in);
    close(err);
    EXPECT_EQ(describe(end), "exit status 1");
    if (*c.message == '\0') {
      EXPECT_EQ(said, "");
    } else {
      EXPECT_THAT(said, HasSubstr("write error"));
      EXPECT_THAT(said, HasSubstr(c.message));
    }
  }
}

TEST(NonBlockingOutputTest, APipeReadLateStillGetsTheWholeStream) {
  // A non-blocking pipe of one page, read only after a while: the writes meet
  // a full pipe (EAGAIN) many times and must wait for room, not give up.
  const auto golden = read_golden("consultation_mixed_knowledge");
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  ASSERT_GT(fcntl(out[1], F_SETPIPE_SZ, 4096), 0);
  ASSERT_GT(golden.stream.size(), 2u * 4096);
  fcntl(out[1], F_SETFL, fcntl(out[1], F_GETFL) | O_NONBLOCK);
  const int in = testing_support::memory_file(golden.keys), err = testing_support::memory_file("");
  const pid_t pid = testing_support::start_program({in, out[1], err});
  close(out[1]);
  usleep(300'000);
  const std::string stream = testing_support::read_to_end(out[0]);
  close(out[0]);
  EXPECT_EQ(describe(testing_support::wait_program(pid)), "exit status 0");
  EXPECT_EQ(testing_support::contents_of(err), "");
  EXPECT_TRUE(testing_support::same_stream(golden.stream, stream));
  close(in);
  close(err);
}

TEST(NonBlockingInputTest, NoKeyYetIsAWaitNotTheEnd) {
  // A non-blocking standard input (the flag belongs to the shared open file,
  // so whoever started the program may have set it) reports EAGAIN while no
  // key is there.
  int keys[2], out[2];
  ASSERT_EQ(pipe(keys), 0);
  ASSERT_EQ(pipe(out), 0);
  fcntl(keys[0], F_SETFL, fcntl(keys[0], F_GETFL) | O_NONBLOCK);
  const int err = testing_support::memory_file("");
  const pid_t pid = testing_support::start_program({keys[0], out[1], err});
  close(keys[0]);
  close(out[1]);
  testing_support::TerminalReader reader(out[0]);
  auto shown = [](const std::string& what) {
    return [what](const std::string& o) { return o.find(what) != std::string::npos; };
  };
  EXPECT_TRUE(reader.until(shown(kMenuPrompt)));
  reader.read_for(std::chrono::milliseconds(300));
  int status = 0;
  const bool still_running = waitpid(pid, &status, WNOHANG) == 0;
  EXPECT_TRUE(still_running) << "ended before any key was typed: no key yet was taken for the end of input";
  if (still_running) {
    ASSERT_EQ(write(keys[1], "4", 1), 1);
    EXPECT_TRUE(reader.until(shown(kFarewellEnd))) << "the key typed later was not answered";
    EXPECT_EQ(describe(testing_support::wait_program(pid)), "exit status 0");
  }
  close(keys[1]);
  close(out[0]);
  close(err);
}

// On a terminal the key wait can wake for a key that is gone by the read (the
// terminal left non-blocking, another reader first): EAGAIN then is a wait
// for the next key, not the end of input.
TEST(NonBlockingInputTest, OnATerminalAReadThatFindsNoKeyIsAWaitNotTheEnd) {
  PtyProgram p(shim_env({"TERM=xterm", "PC_SHIM_READ_EAGAIN=1"}));
  ASSERT_TRUE(p.wait_for(kMenuPrompt));
  p.send("4");
  EXPECT_TRUE(p.wait_for("(^_^)")) << "the key after a read that found none was not answered";
  EXPECT_EQ(describe(p.wait_exit()), "exit status 0");
}

}  // namespace
