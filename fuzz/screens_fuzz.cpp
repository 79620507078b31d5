// Any sequence of keys, whatever screen it reaches: no crash, no sanitizer
// report, the run ends with status 0 (at the latest when the keys run out),
// and everything written is Shift-JIS text and the console's own controls.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "dialogue/screens.hpp"
#include "support/console_stream.hpp"
#include "support/memory_io.hpp"
#include "texts/main_menu.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view keys(reinterpret_cast<const char*>(data), size);
  terminal::MemoryOutput out;
  terminal::ScriptInput in(keys);
  terminal::NoPause no_pause;
  terminal::Console console(out, in, no_pause);
  const int status = terminal::run_until_halt(console, dialogue::run_dialogue);
  if (status != 0) {
    std::fprintf(stderr, "run ended with status %d\n", status);
    std::abort();
  }
  const auto verdict = testing_support::check_console_stream(out.bytes(), {texts::CONTROL_A, texts::CONTROL_B});
  if (!verdict.ok) {
    const std::size_t from = verdict.offset < 16 ? 0 : verdict.offset - 16;
    std::fprintf(stderr, "output byte %zu: %s; around it:", verdict.offset, verdict.reason.c_str());
    for (std::size_t i = from; i < out.bytes().size() && i < verdict.offset + 16; ++i)
      std::fprintf(stderr, " %02x", static_cast<unsigned char>(out.bytes()[i]));
    std::fprintf(stderr, "\n");
    std::abort();
  }
  return 0;
}
