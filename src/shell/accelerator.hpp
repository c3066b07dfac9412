// Accelerator texts such as "CommandOrControl+Shift+E": modifier names and one
// key name joined by "+", matched without regard to letter case.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace lexorin::shell {

// Modifier bits, the same values as the X core protocol's masks so that a
// grab can use them unchanged.
enum Modifier : std::uint16_t {
  kShift = 1u << 0,    // ShiftMask
  kControl = 1u << 2,  // ControlMask
  kAlt = 1u << 3,      // Mod1Mask
  kSuper = 1u << 6,    // Mod4Mask
};

struct Accelerator {
  std::uint16_t modifiers = 0;
  std::uint32_t keysym = 0;  // an X keysym; letters in their lower-case form
  bool operator==(const Accelerator&) const = default;
};

// The error is a display text naming the accelerator and what is wrong with it.
std::expected<Accelerator, std::string> parse_accelerator(std::string_view text);

}  // namespace lexorin::shell
