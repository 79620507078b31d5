// textc: compiles a readable UTF-8 text table into Shift-JIS byte constants.
//
//   textc SOURCE.txt OUTPUT.hpp GROUP [BYTES]
//
// With BYTES, every entry's Shift-JIS bytes are also written there, one entry
// after another and nothing else, for the CP932 table generator to read.
//
// Source format, one entry after another:
//
//   # a comment
//   NAME BYTES "text"          one-piece entry
//   NAME BYTES                 entry made of pieces, each on its own
//     [BYTES] "piece"          indented line; a piece may state its own length
//
// Inside quotes: \\ \" \r \n and \xHH (a raw byte, passed through without
// conversion). Everything else is UTF-8 and is converted with CP932. Every
// stated length is checked against the converted bytes; any mismatch, any
// character without a Shift-JIS form and any malformed line fails the build.
#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Entry {
  std::string name;
  long declared = 0;
  std::string bytes;
  int line = 0;
};

class Failure {
 public:
  Failure(int line, std::string what) : line_(line), what_(std::move(what)) {}
  int line() const { return line_; }
  const std::string& what() const { return what_; }

 private:
  int line_;
  std::string what_;
};

class Cp932 {
 public:
  Cp932() : cd_(iconv_open("CP932", "UTF-8")) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) throw Failure(0, "iconv has no UTF-8 to CP932 conversion");
  }
  ~Cp932() { iconv_close(cd_); }
  Cp932(const Cp932&) = delete;
  Cp932& operator=(const Cp932&) = delete;

  std::string convert(const std::string& utf8, int line) {
    std::string out(utf8.size() * 2 + 4, '\0');
    char* in = const_cast<char*>(utf8.data());
    size_t in_left = utf8.size();
    char* op = out.data();
    size_t out_left = out.size();
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd_, &in, &in_left, &op, &out_left) == static_cast<size_t>(-1)) {
      const size_t at = utf8.size() - in_left;
      throw Failure(line, "no Shift-JIS form for the text at byte " + std::to_string(at) + ": \"" +
                              utf8.substr(at, 8) + "\"");
    }
    out.resize(out.size() - out_left);
    return out;
  }

 private:
  iconv_t cd_;
};

bool is_name_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Parses a quoted string starting at s[pos] == '"' and converts it.
std::string parse_quoted(const std::string& s, size_t& pos, int line, Cp932& cp932) {
  std::string result;
  std::string literal;
  auto flush = [&] {
    result += cp932.convert(literal, line);
    literal.clear();
  };
  ++pos;
  while (pos < s.size() && s[pos] != '"') {
    char c = s[pos++];
    if (c != '\\') {
      literal += c;
      continue;
    }
    if (pos >= s.size()) break;
    char e = s[pos++];
    switch (e) {
      case '\\': literal += '\\'; break;
      case '"': literal += '"'; break;
      case 'r': literal += '\r'; break;
      case 'n': literal += '\n'; break;
      case 'x': {
        int hi = pos < s.size() ? hex_value(s[pos]) : -1;
        int lo = pos + 1 < s.size() ? hex_value(s[pos + 1]) : -1;
        if (hi < 0 || lo < 0) throw Failure(line, "\\x needs two hex digits");
        flush();
        result += static_cast<char>(hi * 16 + lo);
        pos += 2;
        break;
      }
      default: throw Failure(line, std::string("unknown escape \\") + e);
    }
  }
  if (pos >= s.size()) throw Failure(line, "unterminated string");
  ++pos;
  flush();
  return result;
}

size_t skip_blanks(const std::string& s, size_t pos) {
  while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t')) ++pos;
  return pos;
}

std::optional<long> parse_number(const std::string& s, size_t& pos) {
  size_t start = pos;
  long value = 0;
  while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
    value = value * 10 + (s[pos] - '0');
    if (value > 1000000) return std::nullopt;
    ++pos;
  }
  if (pos == start) return std::nullopt;
  return value;
}

void expect_end(const std::string& s, size_t pos, int line) {
  pos = skip_blanks(s, pos);
  if (pos != s.size()) throw Failure(line, "unexpected text after the entry: \"" + s.substr(pos) + "\"");
}

void check_length(const Entry& e) {
  if (static_cast<long>(e.bytes.size()) != e.declared)
    throw Failure(e.line, e.name + " is " + std::to_string(e.bytes.size()) + " Shift-JIS bytes, not " +
                              std::to_string(e.declared));
}

std::vector<Entry> parse(std::istream& in, Cp932& cp932) {
  std::vector<Entry> entries;
  std::optional<Entry> open;
  std::string s;
  int line = 0;
  auto close = [&] {
    if (!open) return;
    check_length(*open);
    entries.push_back(std::move(*open));
    open.reset();
  };
  while (std::getline(in, s)) {
    ++line;
    if (!s.empty() && s.back() == '\r') s.pop_back();
    size_t pos = skip_blanks(s, 0);
    if (pos == s.size() || s[pos] == '#') continue;
    if (pos > 0) {  // a piece of the open entry
      if (!open) throw Failure(line, "indented piece outside an entry");
      std::optional<long> own = parse_number(s, pos);
      pos = skip_blanks(s, pos);
      if (pos >= s.size() || s[pos] != '"') throw Failure(line, "a piece needs a quoted string");
      std::string piece = parse_quoted(s, pos, line, cp932);
      expect_end(s, pos, line);
      if (own && static_cast<long>(piece.size()) != *own)
        throw Failure(line, "piece of " + open->name + " is " + std::to_string(piece.size()) +
                                " Shift-JIS bytes, not " + std::to_string(*own));
      open->bytes += piece;
      continue;
    }
    close();
    Entry e;
    e.line = line;
    while (pos < s.size() && is_name_char(s[pos])) e.name += s[pos++];
    if (e.name.empty() || (e.name[0] >= '0' && e.name[0] <= '9'))
      throw Failure(line, "an entry starts with a name");
    for (const Entry& other : entries)
      if (other.name == e.name) throw Failure(line, e.name + " is defined twice");
    pos = skip_blanks(s, pos);
    std::optional<long> declared = parse_number(s, pos);
    if (!declared) throw Failure(line, e.name + " needs its byte length");
    e.declared = *declared;
    pos = skip_blanks(s, pos);
    if (pos < s.size() && s[pos] == '"') {
      e.bytes = parse_quoted(s, pos, line, cp932);
      expect_end(s, pos, line);
      check_length(e);
      entries.push_back(std::move(e));
    } else {
      expect_end(s, pos, line);
      open = std::move(e);
    }
  }
  close();
  return entries;
}

// Octal escapes never swallow the characters after them, unlike \x.
std::string cxx_literal(const std::string& bytes) {
  std::string out = "\"";
  char buf[8];
  for (unsigned char b : bytes) {
    if (b >= 0x20 && b < 0x7F && b != '"' && b != '\\' && b != '?') {
      out += static_cast<char>(b);
    } else {
      std::snprintf(buf, sizeof buf, "\\%03o", b);
      out += buf;
    }
  }
  return out + "\"";
}

std::string render(const std::vector<Entry>& entries, const std::string& source, const std::string& group) {
  std::ostringstream o;
  o << "// Generated by textc from texts/" << source << "; do not edit.\n"
    << "#pragma once\n#include <string_view>\n\n#include \"texts/entry.hpp\"\n\nnamespace texts {\n\n";
  for (const Entry& e : entries)
    o << "inline constexpr std::string_view " << e.name << "{" << cxx_literal(e.bytes) << ", "
      << e.bytes.size() << "};\n";
  o << "\n// Every text of this group, for checks that walk all of them.\n"
    << "inline constexpr Entry " << group << "_texts[] = {\n";
  for (const Entry& e : entries) o << "    {\"" << e.name << "\", " << e.name << "},\n";
  o << "};\n\n}  // namespace texts\n";
  return o.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::cerr << "usage: textc SOURCE.txt OUTPUT.hpp GROUP [BYTES]\n";
    return 2;
  }
  const std::string source = argv[1];
  std::ifstream in(source);
  if (!in) {
    std::cerr << source << ": cannot open\n";
    return 1;
  }
  try {
    Cp932 cp932;
    std::vector<Entry> entries = parse(in, cp932);
    if (entries.empty()) throw Failure(0, "no entries");
    std::string base = source.substr(source.find_last_of('/') + 1);
    std::string text = render(entries, base, argv[3]);
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) {
      std::cerr << argv[2] << ": cannot write\n";
      return 1;
    }
    if (argc == 5) {
      std::ofstream bytes(argv[4], std::ios::binary | std::ios::trunc);
      for (const Entry& e : entries) bytes << e.bytes;
      if (!bytes.flush()) {
        std::cerr << argv[4] << ": cannot write\n";
        return 1;
      }
    }
  } catch (const Failure& f) {
    std::cerr << source << ":" << f.line() << ": " << f.what() << "\n";
    return 1;
  }
  return 0;
}
