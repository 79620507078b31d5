// Kept results on this machine: where they live, how a verdict's result is
// added, how they are read back and how a file of them is brought back in
// (--keep-result, --results, --import-results).
#pragma once

#include <ctime>
#include <functional>
#include <string>
#include <string_view>

#include "terminal/result.hpp"

namespace posix {

// Where the results file is, by the XDG base directories:
// $XDG_STATE_HOME/prostate-consult/results.csv, or $HOME/.local/state/... when
// XDG_STATE_HOME is unset, empty or not absolute. Without a usable HOME
// either, file is empty and problem says why.
struct ResultsPlace {
  std::string folder;
  std::string file;
  std::string problem;
};
ResultsPlace results_place(const char* xdg_state_home, const char* home);

// The local date and time with its offset from UTC, "2026-12-20T14:05:09+09:00"
// (in UTC where the offset is 24 hours, which a results line cannot hold);
// empty if the local time cannot be had.
std::string local_date(std::time_t when);

// Adds each result to the file, with the date it is kept. The folders are
// made 0700 as needed and the file 0600 with its header. The file is only
// ever appended to, each result in one write under a lock, so that runs at
// the same time all keep theirs and only the first writes the header; a
// record cut short by a full disk is taken off again, and a file made for it
// taken away, so that there is a whole file or none. A symbolic link in the
// file's place, or a file that does not begin with the header, is left alone.
class ResultsFile : public terminal::ResultSink {
 public:
  // noted is told the line to give standard error should the run end now,
  // each time it changes: after a result is not kept, and while a result
  // waits for the file's lock, which it would not be kept if ended then
  // ("" when all is well).
  ResultsFile(ResultsPlace place, std::function<void(const std::string&)> noted = {})
      : place_(std::move(place)), noted_(std::move(noted)) {}
  void keep(const terminal::Result& result) override;

  // Empty while every result was kept; else the line for standard error,
  // "prostate-consult: result not kept: ...\n".
  const std::string& failure() const { return failure_; }

 private:
  static std::string line_for(int not_kept, const std::string& first_reason);

  ResultsPlace place_;
  std::function<void(const std::string&)> noted_;
  int not_kept_ = 0;
  std::string first_reason_;
  std::string failure_;
};

// --results: the header and every result to out_fd, a line on err_fd for
// each problem; returns the exit status. With no file yet only the header
// goes out (status 0). A line that is not a result is reported with its
// number and skipped (status 1). A file that is not a results file, a
// symbolic link or one that cannot be opened gives nothing on out_fd; one
// that fails part way gives what was read before it (status 1 either way).
int print_results(const ResultsPlace& place, int out_fd, int err_fd);

// --import-results: adds each result of source (a results file, as --results
// prints it or the page exports it; "-" for in_fd) that the results file
// does not hold yet, appending them all in one write under the file's lock,
// as keep does; the lines already there are never changed. A line that is
// not a result is reported with its number on err_fd and skipped, and a
// source that is not a results file adds nothing. Says on out_fd how many
// were added and how many were there already; returns 1 if any line or
// anything else failed, else 0.
int import_results(const ResultsPlace& place, std::string_view source, int in_fd, int out_fd, int err_fd);

}  // namespace posix
