#include "platform/posix/results.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/posix/options.hpp"
#include "platform/posix/process.hpp"

namespace posix {

namespace {

using terminal::classify_results_line;
using terminal::kLongestResultsLine;
using terminal::kResultsHeader;
using terminal::ResultsLine;

constexpr std::string_view kProgram = "prostate-consult: ";

// A path as it may be shown on a terminal, in quotes.
std::string quoted(std::string_view path) { return "'" + printable(path) + "'"; }

bool absolute(const char* path) { return path != nullptr && path[0] == '/'; }

// The path without the slashes at its end ("/" stays).
std::string trimmed(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Makes path and the folders above it that are missing, each 0700; on
// failure, says which folder could not be made and why (the first, going
// down, when a file stands where a folder should be).
std::string make_folders(const std::string& path) {
  if (mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) return {};
  if (errno == ENOENT || errno == ENOTDIR) {
    const std::size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0) {
      std::string above = make_folders(path.substr(0, slash));
      if (!above.empty()) return above;
      if (mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) return {};
    }
  }
  return "cannot make the folder " + quoted(path) + ": " + std::strerror(errno);
}

// Opens the results file as it is, never through a symbolic link, without
// waiting on a FIFO in its place; a regular file or nothing. On failure,
// fd is -1 and why says so; a missing file is errno ENOENT with no why.
struct Opened {
  int fd = -1;
  int error = 0;
  std::string why;
};
Opened open_results(const std::string& file, int flags) {
  Opened o;
  o.fd = open(file.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0600);
  if (o.fd < 0) {
    o.error = errno;
    o.why = o.error == ELOOP ? quoted(file) + " is a symbolic link: refused"
                             : "cannot open " + quoted(file) + ": " + std::strerror(o.error);
    return o;
  }
  struct stat st {};
  if (fstat(o.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(o.fd);
    o.fd = -1;
    o.error = EINVAL;
    o.why = quoted(file) + " is not a regular file";
  }
  return o;
}

// Every byte, across partial writes and EINTR; false with errno on an error.
bool write_whole(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      if (n == 0) errno = EIO;
      return false;
    }
  }
  return true;
}

void say(int fd, const std::string& line) {
  const std::string text = std::string(kProgram) + line + "\n";
  [[maybe_unused]] const bool ignored = write_whole(fd, text);
}

}  // namespace

ResultsPlace results_place(const char* xdg_state_home, const char* home) {
  ResultsPlace place;
  if (absolute(xdg_state_home)) {
    place.folder = trimmed(xdg_state_home);
  } else if (absolute(home)) {
    place.folder = trimmed(home);
    place.folder += place.folder == "/" ? ".local/state" : "/.local/state";
  } else {
    place.problem = home == nullptr || home[0] == '\0' ? "HOME is not set" : "HOME is not an absolute path";
    return place;
  }
  place.folder += place.folder == "/" ? "prostate-consult" : "/prostate-consult";
  place.file = place.folder + "/results.csv";
  return place;
}

std::string local_date(std::time_t when) {
  std::tm local{};
  char text[40];
  if (localtime_r(&when, &local) == nullptr ||
      std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local) != 24)
    return {};
  // strftime gives the offset as +0900; ISO 8601's extended form has +09:00.
  std::string date(text, 24);
  date.insert(22, 1, ':');
  return date;
}

void ResultsFile::keep(const terminal::Result& result) {
  const std::string date = local_date(std::time(nullptr));
  const std::string why =
      date.empty() ? "the local time is not known" : append(date + ',' + terminal::result_fields(result) + '\n');
  if (why.empty()) return;
  if (++not_kept_ == 1) first_reason_ = why;
  failure_ = std::string(kProgram) +
             (not_kept_ == 1 ? "result not kept: " : std::to_string(not_kept_) + " results not kept: ") +
             first_reason_ + "\n";
  if (failed_) failed_(failure_);
}

std::string ResultsFile::append(const std::string& record) {
  if (place_.file.empty()) return place_.problem;
  if (std::string why = make_folders(place_.folder); !why.empty()) return why;
  const Opened o = open_results(place_.file, O_RDWR | O_APPEND | O_CREAT);
  if (o.fd < 0) return o.why;
  const std::string& file = place_.file;
  // The lock makes a new file's header and each record one step among the
  // runs that keep results at the same time.
  std::string why;
  struct stat st {};
  int locked;
  while ((locked = flock(o.fd, LOCK_EX)) != 0 && errno == EINTR) {
  }
  if (locked != 0 || fstat(o.fd, &st) != 0) {
    why = "cannot lock " + quoted(file) + ": " + std::strerror(errno);
  } else {
    std::string bytes;
    if (st.st_size == 0) {
      bytes = std::string(kResultsHeader) + '\n';
    } else {
      // Never added to another program's file, nor glued to a last line that
      // has lost its end of line.
      std::string start(kResultsHeader.size() + 1, '\0');
      char last = '\n';
      if (pread(o.fd, start.data(), start.size(), 0) != static_cast<ssize_t>(start.size()) ||
          start != std::string(kResultsHeader) + '\n')
        why = quoted(file) + " does not begin with the results header: left as it is";
      else if (pread(o.fd, &last, 1, st.st_size - 1) == 1 && last != '\n')
        bytes = "\n";
    }
    bytes += record;
    if (why.empty() && !write_whole(o.fd, bytes)) {
      why = "cannot write to " + quoted(file) + ": " + std::strerror(errno);
      // A record cut short would spoil the line the next one starts.
      [[maybe_unused]] const int ignored = ftruncate(o.fd, st.st_size);
    }
    if (why.empty() && fsync(o.fd) != 0) why = "cannot write to " + quoted(file) + ": " + std::strerror(errno);
  }
  if (close(o.fd) != 0 && why.empty()) why = "cannot write to " + quoted(file) + ": " + std::strerror(errno);
  return why;
}

int print_results(const ResultsPlace& place, int out_fd, int err_fd) {
  if (place.file.empty()) {
    say(err_fd, "cannot find the results: " + place.problem);
    return 1;
  }
  const std::string header = std::string(kResultsHeader) + '\n';
  FdOutput out(out_fd);
  const Opened o = open_results(place.file, O_RDONLY);
  try {
    if (o.fd < 0) {
      if (o.error != ENOENT) {
        say(err_fd, o.why);
        return 1;
      }
      out.write(header);  // nothing kept yet
      return 0;
    }
  } catch (const WriteError& e) {
    report_write_error(e);
    return 1;
  }

  const std::string where = quoted(place.file);
  int status = 0;
  std::string pending;  // for standard output, written in large pieces
  // The line so far, but never more than one byte past the longest, which is
  // enough for the classifier to refuse it.
  std::string line;
  std::size_t number = 0;
  // Takes one whole line; false when the rest of the file is not to be read.
  auto take = [&]() {
    ++number;
    const ResultsLine kind = classify_results_line(line);
    const bool too_long = line.size() > kLongestResultsLine;
    if (number == 1 && kind != ResultsLine::header) {
      if (kind != ResultsLine::result) {
        say(err_fd, where + " is not a results file: its first line is not \"" + std::string(kResultsHeader) +
                        "\"");
        status = 1;
        return false;
      }
      say(err_fd, where + ", line 1: the header is missing; the results are read without it");
      status = 1;
    }
    if (number == 1) pending += header;
    if (kind == ResultsLine::result) {
      pending += line;
      pending += '\n';
    } else if (number > 1) {
      const std::string what = too_long ? "longer than " + std::to_string(kLongestResultsLine) + " bytes"
                               : kind == ResultsLine::not_text ? "not plain UTF-8 text"
                                                               : "not a result";
      say(err_fd, where + ", line " + std::to_string(number) + ": " + what + "; skipped");
      status = 1;
    }
    line.clear();
    return true;
  };

  bool reading = true;
  try {
    char buffer[65536];
    while (reading) {
      const ssize_t n = read(o.fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        say(err_fd, "cannot read " + where + ": " + std::strerror(errno));
        status = 1;
        break;
      }
      if (n == 0) {
        // The last line may lack its end of line.
        if (!line.empty()) reading = take();
        break;
      }
      for (std::string_view rest(buffer, static_cast<std::size_t>(n)); reading && !rest.empty();) {
        const std::size_t end = rest.find('\n');
        const std::string_view piece = rest.substr(0, end);
        line.append(piece.substr(0, kLongestResultsLine + 1 - line.size()));
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
        reading = take();
      }
      if (pending.size() >= sizeof buffer) {
        out.write(pending);
        pending.clear();
      }
    }
    if (reading && number == 0) {
      say(err_fd, where + " is empty: it does not even have its header");
      pending = header;
      status = 1;
    }
    if (reading) out.write(pending);
  } catch (const WriteError& e) {
    report_write_error(e);
    status = 1;
  }
  close(o.fd);
  return status;
}

}  // namespace posix
