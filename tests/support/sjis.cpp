/*
 * Turns a test's UTF-8 text into CP932 with a single iconv call and throws when that fails.
 */
#include "support/sjis.hpp"

#include <iconv.h>

#include <stdexcept>

namespace testing_support {

std::string sjis(std::string_view utf8) {
  iconv_t cd = iconv_open("CP932", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no CP932");
  std::string in(utf8);
  // CP932 needs at most two bytes a character, so this cannot run out; ol ends as the unused rest.
  std::string out(in.size() * 2 + 4, '\0');
  char* ip = in.data();
  char* op = out.data();
  std::size_t il = in.size(), ol = out.size();
  const std::size_t r = iconv(cd, &ip, &il, &op, &ol);
  iconv_close(cd);
  if (r == static_cast<std::size_t>(-1)) throw std::runtime_error("no CP932 form for: " + in);
  out.resize(out.size() - ol);
  return out;
}

}  // namespace testing_support
