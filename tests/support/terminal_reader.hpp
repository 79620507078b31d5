// The other side of a pseudo-terminal: everything the program has written to
// it so far, read as it comes.
#pragma once

#include <chrono>
#include <string>

namespace testing_support {

class TerminalReader {
 public:
  explicit TerminalReader(int master = -1) : fd_(master) {}

  // Waits up to wait for output, then takes all there is. Without a terminal
  // (none given, or hung up) it only waits.
  void read_for(std::chrono::milliseconds wait);

  // Reads until pred holds on the output; false on timeout.
  template <class Pred>
  bool until(Pred pred, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!pred(out_)) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      read_for(std::chrono::milliseconds(20));
    }
    return true;
  }

  // Reads until nothing more has come for quiet.
  void until_quiet(std::chrono::milliseconds quiet);

  // Stops reading: what was read stays.
  void forget_terminal() { fd_ = -1; }
  const std::string& out() const { return out_; }

 private:
  int fd_;
  std::string out_;
};

}  // namespace testing_support
