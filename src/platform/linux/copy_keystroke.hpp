// Which keystroke copies in the active window. Control+C copies in almost every
// application, but in a terminal it interrupts the program that runs there.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace lexorin::platform {

struct Keystroke {
  std::uint16_t key_code;
  std::uint64_t flags;
  bool operator==(const Keystroke&) const = default;
};

// None: the window copies only with its keyboard-free selection (xterm and its kin send
// the interrupt for Control+Shift+C as well), so no keystroke is sent.
std::optional<Keystroke> copy_keystroke_for(std::string_view window_class);

}  // namespace lexorin::platform
