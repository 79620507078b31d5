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
// in the given environment.
PipedRun run_piped(std::string_view keys, const std::vector<std::string>& env = {"LANG=C"});

// The program on the slave side of a fresh pseudo-terminal, as session leader
// with the terminal as its controlling terminal (or, when asked, with none:
// then a hang-up is only the end of its input, not a SIGHUP).
class PtyProgram {
 public:
  explicit PtyProgram(const std::vector<std::string>& env = {"LANG=C", "TERM=xterm"},
                      bool controlling_terminal = true, int rows = 25, int columns = 80);
  ~PtyProgram();
  PtyProgram(const PtyProgram&) = delete;
  PtyProgram& operator=(const PtyProgram&) = delete;

  void send(std::string_view keys);
  // Reads output until it contains needle; false on timeout or exit.
  bool wait_for(std::string_view needle, std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Reads output until the child ends; returns how it ended.
  Ending wait_exit(std::chrono::milliseconds timeout = std::chrono::seconds(20));
  void signal(int sig);
  // Changes the window's size as a terminal emulator does: the kernel then
  // sends SIGWINCH to the foreground process group.
  void resize(int rows, int columns);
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

// A shell's dealings with a job, step by step, on a pseudo-terminal: the job
// is the program in its own process group in the foreground, as a shell runs
// it.
struct JobStep {
  enum Kind {
    kSend,         // text typed
    kWaitFor,      // until the output since the step before contains text
    kSuspend,      // the suspend character typed; until the job has stopped
                   // and the shell has the terminal back
    kShellWrites,  // text written to the terminal by the shell
    kBackground,   // SIGCONT with the terminal kept by the shell (bg), then a
                   // short wait
    kForeground,   // the terminal given to the job and SIGCONT (fg)
  } kind;
  std::string text = {};
};

struct JobScript {
  bool completed = false;  // every wait and stop happened in time
  std::string out;         // every byte the terminal was sent
  // out's length after each step; for kForeground, just before the job runs
  // on, so what follows is the job's answer to its resume.
  std::vector<std::size_t> marks;
  Ending ending;
};

// Runs the steps, then waits up to 10 s for the job to end (and kills it if
// it does not).
JobScript run_job_script(const std::vector<JobStep>& steps, const std::vector<std::string>& env,
                         int rows = 25, int columns = 80);

}  // namespace testing_support
