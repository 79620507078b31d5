#include "support/terminal_reader.hpp"

#include <poll.h>
#include <unistd.h>

namespace testing_support {

void TerminalReader::read_for(std::chrono::milliseconds wait) {
  if (fd_ < 0) {
    poll(nullptr, 0, static_cast<int>(wait.count()));
    return;
  }
  pollfd pfd{fd_, POLLIN, 0};
  // Polled before every read, so a blocking descriptor never blocks here.
  for (int timeout = static_cast<int>(wait.count()); poll(&pfd, 1, timeout) > 0; timeout = 0) {
    char buf[65536];
    const ssize_t n = read(fd_, buf, sizeof buf);
    if (n <= 0) return;  // EIO once the program's side is closed
    out_.append(buf, static_cast<std::size_t>(n));
  }
}

void TerminalReader::until_quiet(std::chrono::milliseconds quiet) {
  for (std::size_t before = out_.size() + 1; before != out_.size();) {
    before = out_.size();
    read_for(quiet);
  }
}

}  // namespace testing_support
