// Accelerator texts from the settings file or the settings window.
#include "fuzz_input.hpp"
#include "shell/accelerator.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lexorin;
  const auto text = fuzz::text_of(data, size);
  const auto parsed = shell::parse_accelerator(text);
  if (parsed) {
    fuzz::require(parsed->keysym != 0, "a parsed accelerator names a key");
    // Clearing the four known bits must leave zero; a modifier bit outside them would survive the
    // mask.
    fuzz::require((parsed->modifiers & ~(shell::kShift | shell::kControl | shell::kAlt | shell::kSuper)) == 0,
                  "only the four modifier bits");
  } else {
    fuzz::require(!parsed.error().empty(), "a refusal says why");
  }
  // Parses again and compares the whole result, value or error, so that state kept between calls
  // would show.
  fuzz::require(shell::parse_accelerator(text) == parsed, "parsing is a function of the text");
  return 0;
}
