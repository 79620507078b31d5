// texts_utf8: prints every compiled text as the one converter turns it into
// UTF-8, a line each: its group and name, a tab, and the text, its control
// bytes as \xHH. Built with the whole CP932 table and with the table cut to
// the texts' codes, as the browser edition has it; cp932_table_test.cpp
// compares the two.
#include <cstdio>
#include <iostream>
#include <string>

#include "all_texts.hpp"
#include "terminal/sjis_utf8.hpp"

int main() {
  for (const AllTexts& group : kAllTexts) {
    for (const texts::Entry& e : group.entries) {
      std::string utf8;
      terminal::SjisToUtf8 converter;
      converter.convert(e.bytes, utf8);
      std::string line = std::string(group.name) + "." + std::string(e.name) + "\t";
      for (char c : utf8) {
        if (static_cast<unsigned char>(c) < 0x20 || c == '\\') {
          char hex[8];
          std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned>(static_cast<unsigned char>(c)));
          line += hex;
        } else {
          line += c;
        }
      }
      std::cout << line << (converter.pending() ? "\t(a lead byte without its trail)\n" : "\n");
    }
  }
  return std::cout.flush() ? 0 : 1;
}
