#include "platform/posix/results.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unordered_set>
#include <utility>
#include <vector>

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
// Built by appending: "'" + printable(path) inserts at the front of the
// temporary, which GCC 12 at -O3 takes for a copy that may overlap and warns
// of (-Wrestrict), a false alarm.
std::string quoted(std::string_view path) {
  std::string s = "'";
  s += printable(path);
  s += '\'';
  return s;
}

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
// fd is -1 and why says so; a missing file is error ENOENT, which callers
// take for nothing kept yet.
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

// Whether a file of size bytes begins with the header line: the whole of it,
// or, in a file of the header alone, the header without its end of line. The
// byte after it counts, so a longer first line is not taken for the header.
bool begins_with_header(int fd, off_t size) {
  std::string start(kResultsHeader.size() + 1, '\0');
  const ssize_t n = pread(fd, start.data(), start.size(), 0);
  if (n == static_cast<ssize_t>(start.size())) return start == std::string(kResultsHeader) + '\n';
  return n == static_cast<ssize_t>(kResultsHeader.size()) && size == n && start.starts_with(kResultsHeader);
}

// Takes a file away again if path still names it (a file this run made and
// could not fill), so that what stays is a whole file or none.
void remove_if_still_there(const std::string& path, int fd) {
  struct stat ours {}, there {};
  if (fstat(fd, &ours) == 0 && lstat(path.c_str(), &there) == 0 && ours.st_dev == there.st_dev &&
      ours.st_ino == there.st_ino)
    unlink(path.c_str());
}

// What reading a results file came to.
struct Reading {
  bool usable = true;   // false: not a results file, nothing of it to be used
  bool failed = false;  // some line, or the file, could not be read
  std::size_t bad = 0;  // lines after the first that are not results
};

// Reads fd to its end, line by line, as --results and --import-results read a
// results file: each result goes to take in the one spelling the program
// writes, each problem is said on err_fd naming where, or else added to said
// (when it is not null). A source that is not ready yet (a pipe set
// non-blocking) is waited for, as the key reads wait.
Reading read_results(int fd, const std::string& where, int err_fd, const std::function<void(std::string_view)>& take,
                     std::string* said = nullptr) {
  Reading r;
  auto tell = [&](const std::string& line) {
    r.failed = true;
    if (err_fd >= 0) say(err_fd, line);
    else if (said != nullptr) *said += std::string(kProgram) + line + "\n";
  };
  // A line so far, but never more than a few bytes past the longest, which
  // is enough for the reader to refuse it, a byte order mark and a "\r"
  // besides. A whole line waits for the next to begin, or the end of the
  // file: a blank last line is nothing, a blank line before another is not.
  constexpr std::size_t kHeld = kLongestResultsLine + 5;
  std::string line, whole;
  bool have_whole = false;
  std::size_t number = 0;
  // Judges one line; false when the rest of the file is not to be read.
  auto judge = [&](const std::string& text, bool last) {
    ++number;
    const terminal::ReadLine read = terminal::read_results_line(text, {.first = number == 1, .last = last});
    if (read.kind == ResultsLine::blank) return true;
    if (number == 1 && read.kind != ResultsLine::header) {
      if (read.kind != ResultsLine::result) {
        tell(where + " is not a results file: its first line is not \"" + std::string(kResultsHeader) + "\"");
        r.usable = false;
        return false;
      }
      tell(where + ", line 1: the header is missing; the results are read without it");
    }
    if (read.kind == ResultsLine::result) {
      take(read.result);
    } else if (number > 1 && read.kind != ResultsLine::header) {
      // A header further down is two files joined into one, as the page
      // reads it too: nothing is lost, so nothing to say.
      ++r.bad;
      const std::string what = read.too_long ? "longer than " + std::to_string(kLongestResultsLine) + " bytes"
                               : read.kind == ResultsLine::not_text ? "not plain UTF-8 text"
                                                                    : "not a result";
      tell(where + ", line " + std::to_string(number) + ": " + what + "; skipped");
    }
    return true;
  };

  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd ready{fd, POLLIN, 0};
      poll(&ready, 1, -1);
      continue;
    }
    if (n < 0) {
      tell("cannot read " + where + ": " + std::strerror(errno));
      return r;
    }
    if (n == 0) break;
    for (std::string_view rest(buffer, static_cast<std::size_t>(n)); !rest.empty();) {
      if (have_whole) {
        have_whole = false;
        if (!judge(whole, false)) return r;
      }
      const std::size_t end = rest.find('\n');
      line.append(rest.substr(0, std::min(end, kHeld - std::min(kHeld, line.size()))));
      if (end == std::string_view::npos) break;
      rest.remove_prefix(end + 1);
      whole.swap(line);
      line.clear();
      have_whole = true;
    }
  }
  // The last line may lack its end of line.
  if (have_whole && !judge(whole, line.empty())) return r;
  if (!line.empty() && !judge(line, true)) return r;
  if (number == 0) tell(where + " is empty: it does not even have its header");
  return r;
}

// Appends what more gives (whole lines, perhaps none) to the results file
// under its lock, a new file getting the header first. more is called with
// the file locked and open for reading from its start. The lock makes a new
// file's header and each run's lines one step among the runs that keep
// results at the same time. While the lock is held elsewhere, waiting is told
// why nothing would be added should the run end then, and told "" once the
// wait is over. Returns why nothing was added, or empty.
std::string append_to_results(const ResultsPlace& place, const std::function<std::string(int fd)>& more,
                              const std::function<void(const std::string&)>& waiting = {}) {
  if (place.file.empty()) return place.problem;
  if (std::string why = make_folders(place.folder); !why.empty()) return why;
  const std::string& file = place.file;
  const std::string where = quoted(file);
  Opened o;
  struct stat st {};
  // A run that made the file and could not write its header takes it away
  // again; one that waited on that file's lock meanwhile opens it anew.
  for (int tries = 0;; ++tries) {
    o = open_results(file, O_RDWR | O_APPEND | O_CREAT);
    if (o.fd < 0) return o.why;
    int locked = flock(o.fd, LOCK_EX | LOCK_NB);
    if (locked != 0 && (errno == EWOULDBLOCK || errno == EINTR)) {
      if (waiting) waiting("interrupted while waiting for the lock on " + where);
      while ((locked = flock(o.fd, LOCK_EX)) != 0 && errno == EINTR) {
      }
      if (waiting) waiting("");
    }
    if (locked != 0 || fstat(o.fd, &st) != 0) {
      const std::string why = "cannot lock " + where + ": " + std::strerror(errno);
      close(o.fd);
      return why;
    }
    if (st.st_nlink > 0) break;
    close(o.fd);
    if (tries == 100) return where + " keeps being taken away: not written to";
  }
  // What this run added is taken off again when the disk did not take all of
  // it: lines cut short would spoil the line the next ones start, and a
  // record the disk may not hold is no record. A new file is taken away
  // whole, rather than left without its header.
  const auto take_back = [&](int fd) {
    [[maybe_unused]] const int ignored = ftruncate(fd, st.st_size);
    if (st.st_size == 0) remove_if_still_there(file, fd);
  };
  std::string why, bytes;
  bool wrote = false;
  if (st.st_size == 0) {
    bytes = std::string(kResultsHeader) + '\n';
  } else if (!begins_with_header(o.fd, st.st_size)) {
    // Never added to another program's file.
    why = where + " does not begin with the results header: left as it is";
  } else {
    // Nor glued to a last line that has lost its end of line.
    char last = '\n';
    if (pread(o.fd, &last, 1, st.st_size - 1) == 1 && last != '\n') bytes = "\n";
  }
  if (why.empty()) {
    const std::string lines = more(o.fd);
    if (!lines.empty() || st.st_size == 0) {
      bytes += lines;
      if (!write_whole(o.fd, bytes) || fsync(o.fd) != 0) {
        why = "cannot write to " + where + ": " + std::strerror(errno);
        take_back(o.fd);
      } else {
        wrote = true;
      }
    }
  }
  // An error may show only when the file is closed (a network file system
  // may write then). It is closed through a copy of its descriptor, which
  // keeps the lock and lets the lines be taken back.
  const int spare = wrote ? dup(o.fd) : -1;
  if (close(o.fd) != 0 && why.empty()) {
    why = "cannot write to " + where + ": " + std::strerror(errno);
    if (spare >= 0) take_back(spare);
  }
  if (spare >= 0) close(spare);
  return why;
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
  // A POSIX time zone may lie 24 hours off UTC (TZ=ABC-24), an offset a
  // results line cannot hold: such a time is written in UTC instead, so that
  // what is kept reads back.
  if ((text[20] - '0') * 10 + (text[21] - '0') > 23 &&
      (gmtime_r(&when, &local) == nullptr ||
       std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S+0000", &local) != 24))
    return {};
  // strftime gives the offset as +0900; ISO 8601's extended form has +09:00.
  std::string date(text, 24);
  date.insert(22, 1, ':');
  return date;
}

std::string ResultsFile::line_for(int not_kept, const std::string& first_reason) {
  return std::string(kProgram) +
         (not_kept == 1 ? "result not kept: " : std::to_string(not_kept) + " results not kept: ") + first_reason +
         "\n";
}

void ResultsFile::keep(const terminal::Result& result) {
  const std::string date = local_date(std::time(nullptr));
  const std::string record = date + ',' + terminal::result_fields(result) + '\n';
  // Ended while it waits for the lock, the run says this result is not kept.
  const auto waiting = [&](const std::string& why_if_ended) {
    if (!noted_) return;
    noted_(why_if_ended.empty() ? failure_ : line_for(not_kept_ + 1, not_kept_ == 0 ? why_if_ended : first_reason_));
  };
  const std::string why = date.empty() ? "the local time is not known"
                                       : append_to_results(place_, [&](int) { return record; }, waiting);
  if (why.empty()) return;
  if (++not_kept_ == 1) first_reason_ = why;
  failure_ = line_for(not_kept_, first_reason_);
  if (noted_) noted_(failure_);
}

int print_results(const ResultsPlace& place, int out_fd, int err_fd) {
  if (place.file.empty()) {
    say(err_fd, "cannot find the results: " + place.problem);
    return 1;
  }
  const Opened o = open_results(place.file, O_RDONLY);
  if (o.fd < 0 && o.error != ENOENT) {
    say(err_fd, o.why);
    return 1;
  }
  std::string out(kResultsHeader), said;
  out += '\n';
  int status = 0;
  if (o.fd >= 0) {  // else nothing is kept yet
    // Read whole under a shared lock, so that no line another run is
    // writing is read half written, and written out once the lock is let
    // go, so that a slow reader of the output holds up no run that keeps a
    // result. Where the file cannot be locked at all (a file system without
    // locks), it is read as it is.
    while (flock(o.fd, LOCK_SH) != 0 && errno == EINTR) {
    }
    const Reading r = read_results(o.fd, quoted(place.file), -1, [&](std::string_view line) {
      out += line;
      out += '\n';
    }, &said);
    close(o.fd);
    if (!r.usable) out.clear();
    status = r.failed ? 1 : 0;
  }
  try {
    FdOutput(out_fd).write(out);
  } catch (const WriteError& e) {
    report_write_error(e);
    status = 1;
  }
  if (!said.empty()) {
    [[maybe_unused]] const bool ignored = write_whole(err_fd, said);
  }
  return status;
}

int import_results(const ResultsPlace& place, std::string_view source, int in_fd, int out_fd, int err_fd) {
  if (place.file.empty()) {
    say(err_fd, "cannot find the results: " + place.problem);
    return 1;
  }
  const bool from_input = source == "-";
  const std::string where = from_input ? "standard input" : quoted(source);
  const int fd = from_input ? in_fd : open(std::string(source).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    say(err_fd, "cannot open " + where + ": " + std::strerror(errno));
    return 1;
  }
  // All of the source is read before the results file is locked, so a slow
  // pipe holds up no other run.
  std::vector<std::string> found;
  const Reading r = read_results(fd, where, err_fd, [&](std::string_view line) { found.emplace_back(line); });
  if (!from_input) close(fd);
  if (!r.usable) return 1;

  std::size_t added = 0;
  if (!found.empty()) {
    const std::string why = append_to_results(place, [&](int results_fd) {
      // The same date and the same four figures are the same result, and a
      // result has only one way to be written.
      std::unordered_set<std::string> kept;
      read_results(results_fd, {}, -1, [&](std::string_view line) { kept.emplace(line); });
      std::string lines;
      for (const std::string& line : found)
        if (kept.insert(line).second) {
          lines += line;
          lines += '\n';
          ++added;
        }
      return lines;
    });
    if (!why.empty()) {
      say(err_fd, "results not imported: " + why);
      return 1;
    }
  }
  const auto counted = [](std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  };
  try {
    FdOutput(out_fd).write(counted(added, "result added", "results added") + ", " +
                           counted(found.size() - added, "already kept", "already kept") + ", " +
                           counted(r.bad, "line not read", "lines not read") + "\n");
  } catch (const WriteError& e) {
    report_write_error(e);
    return 1;
  }
  return r.failed ? 1 : 0;
}

}  // namespace posix
