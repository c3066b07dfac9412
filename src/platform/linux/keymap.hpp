// Virtual key codes and event-flag bits of the keystrokes the core sends, as X keysyms.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace lexorin::platform::keymap {

// An X keysym (the headers of X11 are kept out of this one: their macros clash).
using KeySym = unsigned long;

// The keysym of a virtual key code of the ANSI layout; none for a code without one.
std::optional<KeySym> keysym_for(std::uint16_t key_code);

// The modifier keys to hold for the reduced flags, each once, in press order.
// Command and Control both press Control; Option presses Alt; Shift presses Shift.
// Caps lock, numeric pad, help, secondary function and non-coalesced press nothing.
std::vector<KeySym> modifiers_for(std::uint64_t reduced_flags);

}  // namespace lexorin::platform::keymap
