// The environment that preloads the syscall shim (tests/shim/shim.cpp) into
// the program, for the system tests.
#pragma once

#include <string>
#include <vector>

#ifndef PC_SHIM
#error "PC_SHIM must name the preloaded shim"
#endif

namespace testing_support {

// LANG=C and the shim, then extra. A sanitizer runtime would insist on coming
// first among the libraries; here the shim must.
inline std::vector<std::string> shim_env(std::vector<std::string> extra) {
  std::vector<std::string> env = {"LANG=C", std::string("LD_PRELOAD=") + PC_SHIM,
                                  "ASAN_OPTIONS=verify_asan_link_order=0"};
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

}  // namespace testing_support
