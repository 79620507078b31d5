// Runs the built program the way a user, a script or a shell would: through
// pipes and files, on a pseudo-terminal of 80 by 25, or as a shell's job.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "support/terminal_reader.hpp"

namespace testing_support {

// How a child process ended.
struct Ending {
  bool exited = false;   // by exit(); status holds the code
  int status = -1;
  int signal = 0;        // by a signal
  long max_rss_kb = 0;
};

// "exit status 1", "signal 15 (Terminated)", or "no ending" when it did not end.
std::string describe(const Ending& e);

// The descriptors the program gets as its standard input, output and error.
struct Streams {
  int in;
  int out;
  int err;
};

// Starts the program on those streams with exactly the given environment.
pid_t start_program(const Streams& streams, const std::vector<std::string>& env = {"LANG=C"},
                    const std::vector<std::string>& args = {});
// Waits for it to end.
Ending wait_program(pid_t pid);

// An anonymous file holding contents, read from its start.
int memory_file(std::string_view contents);
// All of a file's contents, from its start.
std::string contents_of(int fd);
// Everything readable from fd until its end.
std::string read_to_end(int fd);

struct PipedRun {
  std::string out;  // every byte of standard output
  std::string err;
  Ending ending;
};

// Runs the program with keys as its whole standard input (then end of input)
// and a pipe as its output, in the given environment, with the given arguments.
PipedRun run_piped(std::string_view keys, const std::vector<std::string>& env = {"LANG=C"},
                   const std::vector<std::string>& args = {});

// Runs another built program (a build-time tool, a test's helper) with args,
// no input, and its output and errors kept.
PipedRun run_tool(const std::string& path, const std::vector<std::string>& args = {});

// How a terminal and a process may be left by whoever starts the program.
struct Inherited {
  // Changes the terminal's settings before the program starts.
  std::function<void(termios&)> settings = nullptr;
  // Signals blocked in the mask the program starts with.
  std::vector<int> blocked = {};
};

// The program on the slave side of a fresh pseudo-terminal, as session leader
// with the terminal as its controlling terminal (or, when asked, with none:
// then a hang-up is only the end of its input, not a SIGHUP).
class PtyProgram {
 public:
  explicit PtyProgram(const std::vector<std::string>& env = {"LANG=C", "TERM=xterm"},
                      bool controlling_terminal = true, const std::vector<std::string>& args = {},
                      int rows = 25, int columns = 80, const Inherited& inherited = {});
  ~PtyProgram();
  PtyProgram(const PtyProgram&) = delete;
  PtyProgram& operator=(const PtyProgram&) = delete;

  void send(std::string_view keys);
  // Reads output until it contains needle; false on timeout or exit.
  bool wait_for(std::string_view needle, std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Reads output until needle has appeared n times; false on timeout.
  bool wait_for_count(std::string_view needle, std::size_t n,
                      std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Reads output until the child ends; returns how it ended.
  Ending wait_exit(std::chrono::milliseconds timeout = std::chrono::seconds(20));
  void signal(int sig);
  // Changes the window's size as a terminal emulator does: the kernel then
  // sends SIGWINCH to the foreground process group.
  void resize(int rows, int columns);
  // Closes the master side: the terminal hangs up. Output cannot be read
  // after this, nor the settings.
  void hang_up();

  const std::string& output() const { return reader_.out(); }
  // The terminal's settings now, and as they were before the program started.
  termios settings() const;
  const termios& settings_before() const { return before_; }
  pid_t pid() const { return pid_; }
  int master() const { return master_; }

 private:
  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
  bool reaped_ = false;
  termios before_{};
  TerminalReader reader_;
};

// True when the settings a user would notice are the same.
bool same_settings(const termios& a, const termios& b);

// A shell's hold on the program run as a job on a pseudo-terminal:
// the shell is the session leader, the job has a process group of its own and
// starts in the foreground. (A stop sent to an orphaned process group would be
// discarded, hence the session leader.)
class JobShell {
 public:
  // How the job's state changed, as waitpid with WUNTRACED tells it.
  struct Change {
    bool seen = false;  // else nothing happened within the time
    bool stopped = false;
    int stop_signal = 0;
    Ending ending;
  };

  // Typed on the terminal.
  void type(std::string_view keys);
  // The suspend character as set up on the terminal (Ctrl-Z).
  void type_suspend();
  // Reads output until needle has appeared n times in all; false on timeout.
  bool shown(std::string_view needle, std::size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(10));
  std::size_t times_shown(std::string_view needle) const;
  // Reads until the terminal has had no output for quiet.
  void wait_quiet(std::chrono::milliseconds quiet = std::chrono::milliseconds(150));
  // Every byte the terminal was sent so far; its size marks a moment.
  const std::string& output() const { return reader_.out(); }
  Change wait_change(std::chrono::milliseconds timeout = std::chrono::seconds(5));

  // Changes the window's size as a terminal emulator does: the kernel then
  // sends SIGWINCH to the foreground process group.
  void resize(int rows, int columns);
  // The shell's own process group in the foreground, the job left as it is.
  void take_terminal();
  // The settings the terminal had before the job, put back as bash does when
  // a job stops, whatever the job left.
  void restore_settings();
  // As the shell's fg and bg do.
  void fg();
  void bg();
  void signal(int sig);  // to the job's process group
  // Written onto the terminal as the shell's own messages are.
  void print(std::string_view text);

  bool single_key_mode() const;
  bool wait_single_key_mode(std::chrono::milliseconds timeout = std::chrono::seconds(2));
  bool settings_as_before() const;

  // Records what was expected when ok is false; returns ok.
  bool expect(bool ok, const std::string& what);
  // Ctrl-Z typed: expects the job to stop, then takes the terminal back.
  bool ctrl_z_stops();
  // The same once the suspend character has been typed some other way.
  bool stops();
  // Ctrl-C typed: expects the job to end with exit status 0 within timeout.
  bool ctrl_c_ends(std::chrono::milliseconds timeout = std::chrono::seconds(5));

  static std::string describe(const Change& c);

 private:
  friend std::string run_as_job(const std::function<void(JobShell&)>&, const std::vector<std::string>&, int, int,
                                bool);
  JobShell(int master, int slave, pid_t job);
  void end_job();

  int master_, slave_;
  pid_t job_;
  bool ended_ = false;
  termios before_{};
  TerminalReader reader_;
  std::string failures_;
};

// Runs script as the shell of the job on a window of rows by columns and
// returns every expectation that failed, one per line: empty when all held.
// The script runs in a process of its own, so it reports through expect.
// With output_piped the job is a pipeline, as prostate-consult | tee log: the
// program's output goes into a pipe, and a second process of the job copies
// it onto the terminal.
std::string run_as_job(const std::function<void(JobShell&)>& script,
                       const std::vector<std::string>& env = {"LANG=C", "TERM=xterm"}, int rows = 25,
                       int columns = 80, bool output_piped = false);

// An interactive bash (no start-up files, job control on, prompt "$ ") on a
// fresh pseudo-terminal of 80 by 25, its own controlling terminal, typed at
// as a user would.
class BashSession {
 public:
  explicit BashSession(const std::vector<std::string>& env = {"LANG=C.UTF-8", "TERM=xterm"});
  ~BashSession();
  BashSession(const BashSession&) = delete;
  BashSession& operator=(const BashSession&) = delete;

  void type(std::string_view keys);
  // A command line typed with its Return; true once the next prompt shows.
  bool command(std::string_view line, std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // The path of the program under test, to type as a command.
  static std::string program();
  // Reads output until needle has appeared n times in all; false on timeout.
  bool shown(std::string_view needle, std::size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(10));
  std::size_t times_shown(std::string_view needle) const;
  void wait_quiet(std::chrono::milliseconds quiet = std::chrono::milliseconds(150));
  // Every byte the terminal was sent so far; its size marks a moment.
  const std::string& output() const { return reader_.out(); }
  bool wait_single_key_mode(std::chrono::milliseconds timeout = std::chrono::seconds(2));
  // The terminal's settings now.
  termios settings() const;
  // Types exit; true when the shell then ended with status 0.
  bool exit();

 private:
  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
  bool reaped_ = false;
  TerminalReader reader_;
};

}  // namespace testing_support
