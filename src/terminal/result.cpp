#include "terminal/result.hpp"

#include <cstddef>
#include <utility>

#include "terminal/console.hpp"

namespace terminal {

std::string result_fields(const Result& result) {
  return format_integer(result.hypertrophy) + ',' + format_integer(result.cancer) + ',' +
         format_float(result.hypertrophy_index) + ',' + format_float(result.cancer_index);
}

namespace {

// Well-formed UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF)
// with no control character but tab: none of C0, DEL, nor C1 (U+0080 to
// U+009F, which a UTF-8 terminal obeys).
bool is_text(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      if ((b < 0x20 && b != '\t') || b == 0x7F) return false;
      ++i;
      continue;
    }
    int more = 0;
    unsigned char low = 0x80, high = 0xBF;  // the second byte's range
    if (b >= 0xC2 && b <= 0xDF) {
      more = 1;
      if (b == 0xC2) low = 0xA0;
    } else if (b >= 0xE0 && b <= 0xEF) {
      more = 2;
      if (b == 0xE0) low = 0xA0;
      if (b == 0xED) high = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      more = 3;
      if (b == 0xF0) low = 0x90;
      if (b == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (i + static_cast<std::size_t>(more) >= s.size()) return false;  // cut short
    for (int k = 1; k <= more; ++k) {
      const auto c = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
      if (c < (k == 1 ? low : 0x80) || c > (k == 1 ? high : 0xBF)) return false;
    }
    i += static_cast<std::size_t>(more) + 1;
  }
  return true;
}

// Two or four digits at pos, within [low, high].
bool number_at(std::string_view s, std::size_t pos, std::size_t digits, int low, int high) {
  int value = 0;
  for (std::size_t k = 0; k < digits; ++k) {
    const char c = s[pos + k];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return value >= low && value <= high;
}

// The digits at pos, which number_at has passed.
int value_at(std::string_view s, std::size_t pos, std::size_t digits) {
  int value = 0;
  for (std::size_t k = 0; k < digits; ++k) value = value * 10 + (s[pos + k] - '0');
  return value;
}

// The days of a month of the Gregorian calendar, leap years and all.
int days_in(int year, int month) {
  if (month == 2) return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0 ? 29 : 28;
  return month == 4 || month == 6 || month == 9 || month == 11 ? 30 : 31;
}

// "2026-12-20T14:05:09+09:00", a date and time a calendar has. The second
// may be 60 at any minute: a leap second, as a right/ zone gives it, falls
// at a local minute that depends on the offset.
bool is_date(std::string_view s) {
  if (s.size() != 25) return false;
  for (auto [pos, c] : {std::pair<std::size_t, char>{4, '-'}, {7, '-'}, {10, 'T'}, {13, ':'}, {16, ':'}, {22, ':'}})
    if (s[pos] != c) return false;
  return number_at(s, 0, 4, 0, 9999) && number_at(s, 5, 2, 1, 12) &&
         number_at(s, 8, 2, 1, days_in(value_at(s, 0, 4), value_at(s, 5, 2))) && number_at(s, 11, 2, 0, 23) &&
         number_at(s, 14, 2, 0, 59) && number_at(s, 17, 2, 0, 60) && (s[19] == '+' || s[19] == '-') &&
         number_at(s, 20, 2, 0, 23) && number_at(s, 23, 2, 0, 59);
}

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// A score as the verdict writes it, from 0 to highest: no sign, no leading
// zero.
bool is_score(std::string_view s, int highest) {
  if (!all_digits(s) || s.size() > 9 || (s.size() > 1 && s.front() == '0')) return false;
  int value = 0;
  for (char c : s) value = value * 10 + (c - '0');
  return value <= highest;
}

// An index as the verdict writes it, from 0 to 100 per cent: fixed point
// with up to eight decimals, the zeros at the end dropped but one decimal
// kept, no leading zero ("46.0", "45.5", "100.0").
bool is_index(std::string_view s) {
  const std::size_t point = s.find('.');
  if (point == std::string_view::npos) return false;
  const std::string_view whole = s.substr(0, point), fraction = s.substr(point + 1);
  if (!all_digits(whole) || !all_digits(fraction) || fraction.size() > 8) return false;
  if (whole.size() > 1 && whole.front() == '0') return false;
  if (fraction.size() > 1 && fraction.back() == '0') return false;
  return whole.size() < 3 || (whole == "100" && fraction == "0");
}

// The fields of a line split at its commas, if it has five.
bool five_fields(std::string_view line, std::string_view (&fields)[5]) {
  std::size_t n = 0;
  for (std::size_t start = 0;; ++n) {
    const std::size_t comma = line.find(',', start);
    if (n == 5) return false;
    fields[n] = line.substr(start, comma == std::string_view::npos ? comma : comma - start);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return n == 4;
}

}  // namespace

ResultsLine classify_results_line(std::string_view line) {
  if (line.size() > kLongestResultsLine || !is_text(line)) return ResultsLine::not_text;
  if (line == kResultsHeader) return ResultsLine::header;
  std::string_view fields[5];
  if (!five_fields(line, fields)) return ResultsLine::not_result;
  return is_date(fields[0]) && is_score(fields[1], kHighestHypertrophy) && is_score(fields[2], kHighestCancer) &&
                 is_index(fields[3]) && is_index(fields[4])
             ? ResultsLine::result
             : ResultsLine::not_result;
}

ReadLine read_results_line(std::string_view line, LineAt at) {
  constexpr std::string_view kMark = "\xEF\xBB\xBF";
  if (at.first && line.starts_with(kMark)) line.remove_prefix(kMark.size());
  if (line.ends_with('\r')) line.remove_suffix(1);
  ReadLine read;
  read.too_long = line.size() > kLongestResultsLine;
  if (at.last && !at.first && line.empty()) {
    read.kind = ResultsLine::blank;
    return read;
  }
  read.kind = classify_results_line(line);
  if (read.kind != ResultsLine::not_result) {
    if (read.kind == ResultsLine::result) read.result = line;
    return read;
  }
  // An index as a spreadsheet gives it back, without the ".0" of a whole
  // number: taken in the spelling the program writes, and only if that is a
  // result.
  std::string_view fields[5];
  if (!five_fields(line, fields)) return read;
  std::string respelt(fields[0]);
  for (std::size_t k = 1; k < 5; ++k) {
    respelt += ',';
    respelt += fields[k];
    if (k >= 3 && !fields[k].empty() && fields[k].find_first_not_of("0123456789") == std::string_view::npos)
      respelt += ".0";
  }
  if (classify_results_line(respelt) == ResultsLine::result) {
    read.kind = ResultsLine::result;
    read.result = std::move(respelt);
  }
  return read;
}

}  // namespace terminal
