// What the program owes a terminal it draws on, beyond the drawing: an ending
// that leaves the display clean for the shell, the screen given back whole
// after a resume or a window change, and a notice while the window is too
// small for the screens.
#pragma once

#include <signal.h>
#include <time.h>

#include <optional>
#include <string>

#include "platform/posix/single_key.hpp"
#include "terminal/console.hpp"
#include "terminal/screen_model.hpp"

namespace posix {

struct WindowSize {
  int rows;
  int columns;
};

// The terminal's window, or nothing when its size cannot be read.
std::optional<WindowSize> window_size(int fd);

// Attributes reset, cursor shown and at column 1 of the window's last row,
// which is erased in the terminal's own colours for the shell. On a window of
// 24 rows the drawing reaches that row, so a new line there scrolls it up by
// one instead and brings in a fresh last row.
std::string ending_bytes(int rows);

// For the signal handlers; both async-signal-safe.
// Writes the ending prepared for the window as last seen, unless there is no
// terminal display or the process is not in the foreground.
void write_ending_from_handler();
// Notes a SIGCONT, to be acted on from the main flow.
void note_resumed();

// Standard output as a terminal display. The console draws through a model of
// the screen. The flags of SIGWINCH and SIGCONT are acted on from the main
// flow, before each write and in the waits (keys and the typewriter pause, in
// pselect): a repaint, or the notice while the window is too small; and after a
// resume the terminal is taken back first (reclaim_terminal).
class TerminalDisplay {
 public:
  // out: where the drawing goes after the model (converted as needed).
  TerminalDisplay(terminal::Output& out, int in_fd, int out_fd);
  ~TerminalDisplay();
  TerminalDisplay(const TerminalDisplay&) = delete;
  TerminalDisplay& operator=(const TerminalDisplay&) = delete;

  terminal::Output& output() { return drawing_; }
  terminal::Input& input() { return keys_; }
  terminal::Pause& pause() { return typing_; }

  // Before the first screen: the notice, if the window is too small already.
  void start();
  // After the program's last byte.
  void end();

 private:
  class Drawing : public terminal::Output {
   public:
    explicit Drawing(TerminalDisplay& d) : d_(d) {}
    void write(std::string_view bytes) override;

   private:
    TerminalDisplay& d_;
  };
  class Keys : public terminal::Input {
   public:
    explicit Keys(TerminalDisplay& d) : d_(d) {}
    std::optional<unsigned char> read_byte() override;

   private:
    TerminalDisplay& d_;
  };
  class Typing : public terminal::Pause {
   public:
    explicit Typing(TerminalDisplay& d) : d_(d) {}
    // A real sleep, never a busy wait: 1000 ticks take 10 ms. Time spent on a
    // repaint, a notice or stopped counts towards it.
    void pause_ticks(int count) override;

   private:
    TerminalDisplay& d_;
  };

  // Acts on what the signals asked for, if anything.
  void attend(TerminalUse use);
  // Until fd (-1 for none) can be read, the time is up (null for no limit)
  // or a signal comes, attending before and after; as pselect.
  int wait(int fd, const timespec* timeout, TerminalUse use);
  // At a safe point of the stream: the repaint, or the notice until the
  // window is large enough and then the repaint.
  void catch_up(bool repaint_when_it_fits);
  bool in_foreground() const;
  bool take_flags();
  std::optional<WindowSize> measure();

  int in_fd_;
  int out_fd_;
  terminal::ScreenTap tap_;
  Drawing drawing_{*this};
  Keys keys_{*this};
  Typing typing_{*this};
};

}  // namespace posix
