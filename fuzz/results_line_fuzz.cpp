// Arbitrary lines through the results-line check, both ways: what the
// program writes it reads back, and what it reads as a result is the one
// spelling it would write itself (so a file's results and the page's are the
// same results, never two spellings of one).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "terminal/result.hpp"

namespace {

[[noreturn]] void fail(const char* what, std::string_view line) {
  std::fprintf(stderr, "%s: \"%.*s\"\n", what, static_cast<int>(line.size()), line.data());
  std::abort();
}

constexpr std::string_view kDate = "2026-12-20T14:05:09+09:00";

// The four figures after the date, read back without the checker.
bool read_figures(const std::string& tail, terminal::Result& r) {
  char rest = 0;
  return std::sscanf(tail.c_str(), "%d,%d,%lf,%lf%c", &r.hypertrophy, &r.cancer, &r.hypertrophy_index,
                     &r.cancer_index, &rest) == 4;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const terminal::ResultsLine kind = terminal::classify_results_line(line);

  if (kind == terminal::ResultsLine::result) {
    const std::string tail(line.substr(kDate.size() + 1));
    terminal::Result r;
    if (!read_figures(tail, r)) fail("a result whose figures do not read", line);
    if (r.hypertrophy < 0 || r.hypertrophy > terminal::kHighestHypertrophy || r.cancer < 0 ||
        r.cancer > terminal::kHighestCancer || !(r.hypertrophy_index >= 0.0 && r.hypertrophy_index <= 100.0) ||
        !(r.cancer_index >= 0.0 && r.cancer_index <= 100.0))
      fail("a result out of range", line);
    if (terminal::result_fields(r) != tail) fail("a result in a spelling the program never writes", line);
  }

  // Read as a line of a file, whatever its place, a result comes out in the
  // one spelling the checker takes.
  for (const terminal::LineAt at : {terminal::LineAt{}, terminal::LineAt{true, false}, terminal::LineAt{false, true}}) {
    const terminal::ReadLine read = terminal::read_results_line(line, at);
    if (read.kind == terminal::ResultsLine::result &&
        terminal::classify_results_line(read.result) != terminal::ResultsLine::result)
      fail("a line read as a result in a spelling the checker refuses", line);
    if (kind == terminal::ResultsLine::result && read.result != line) fail("a result read as another", line);
  }

  // Any result within the ranges, as the program writes it, reads back.
  if (size >= 18) {
    terminal::Result r;
    r.hypertrophy = data[0] % (terminal::kHighestHypertrophy + 1);
    r.cancer = data[1] % (terminal::kHighestCancer + 1);
    std::memcpy(&r.hypertrophy_index, data + 2, sizeof(double));
    std::memcpy(&r.cancer_index, data + 10, sizeof(double));
    const auto in_range = [](double x) { return x >= 0.0 && x <= 100.0; };
    if (in_range(r.hypertrophy_index) && in_range(r.cancer_index)) {
      const std::string written = std::string(kDate) + ',' + terminal::result_fields(r);
      if (terminal::classify_results_line(written) != terminal::ResultsLine::result)
        fail("a result the program writes but does not read", written);
    }
  }
  return 0;
}
