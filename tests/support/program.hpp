// Runs the built program the way a user or a script would: through a pipe,
// or on a pseudo-terminal of 80 by 25.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

// How a child process ended.
struct Ending {
  bool exited = false;   // by exit(); status holds the code
  int status = -1;
  int signal = 0;        // by a signal
  long max_rss_kb = 0;
};

struct PipedRun {
  std::string out;  // every byte of standard output
  std::string err;
  Ending ending;
};

// Runs the program with keys as its whole standard input (then end of input),
// in the given environment, with the given arguments.
PipedRun run_piped(std::string_view keys, const std::vector<std::string>& env = {"LANG=C"},
                   const std::vector<std::string>& args = {});

// The program on the slave side of a fresh pseudo-terminal, as session leader
// with the terminal as its controlling terminal (or, when asked, with none:
// then a hang-up is only the end of its input, not a SIGHUP).
class PtyProgram {
 public:
  explicit PtyProgram(const std::vector<std::string>& env = {"LANG=C", "TERM=xterm"},
                      bool controlling_terminal = true, const std::vector<std::string>& args = {});
  ~PtyProgram();
  PtyProgram(const PtyProgram&) = delete;
  PtyProgram& operator=(const PtyProgram&) = delete;

  void send(std::string_view keys);
  // Reads output until it contains needle; false on timeout or exit.
  bool wait_for(std::string_view needle, std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Reads output until the child ends; returns how it ended.
  Ending wait_exit(std::chrono::milliseconds timeout = std::chrono::seconds(20));
  void signal(int sig);
  // Closes the master side: the terminal hangs up. Output cannot be read
  // after this, nor the settings.
  void hang_up();

  const std::string& output() const { return out_; }
  // The terminal's settings now, and as they were before the program started.
  termios settings() const;
  const termios& settings_before() const { return before_; }
  pid_t pid() const { return pid_; }
  int master() const { return master_; }

 private:
  void drain(std::chrono::milliseconds wait);

  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
  bool reaped_ = false;
  termios before_{};
  std::string out_;
};

// True when the settings a user would notice are the same.
bool same_settings(const termios& a, const termios& b);

// The program run as a shell runs a job on an 80x25 pseudo-terminal: a
// session leader forks it into its own process group and makes that the
// foreground group, then stops it with the suspend character, takes the
// terminal back, resumes it in the foreground, tries a wrong key and ends it
// with Ctrl-C. (A stop sent to an orphaned process group would be discarded,
// hence the session leader.) prompt is what the program shows when it waits.
struct JobRun {
  bool started = false;           // prompt shown
  bool single_key_mode = false;   // while running
  bool stopped = false;           // by the suspend character
  bool settings_given_back = false;  // while stopped: as before the start
  bool single_key_again = false;  // after the resume
  bool answers_after_resume = false;  // a wrong key gave a bell and the prompt again
  Ending ending;
  bool settings_at_end = false;   // as before the start
};
JobRun run_stopped_and_resumed(std::string_view prompt, const std::vector<std::string>& env = {"LANG=C", "TERM=xterm"});

}  // namespace testing_support
