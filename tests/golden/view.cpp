// Prints golden streams decoded, screen by screen, for review:
//   golden_view FILE...
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "support/golden.hpp"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: golden_view FILE...\n";
    return 2;
  }
  for (int i = 1; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    // The first file that cannot be opened ends the run with status 1; those before it are already
    // printed.
    if (!in) {
      std::cerr << "golden_view: cannot read " << argv[i] << "\n";
      return 1;
    }
    // The whole file is read first, because the heading gives the byte count ahead of the decoded
    // text.
    const std::string stream(std::istreambuf_iterator<char>(in), {});
    std::cout << "=== " << argv[i] << " (" << stream.size() << " bytes)\n" << testing_support::readable_by_screen(stream);
  }
  return 0;
}
