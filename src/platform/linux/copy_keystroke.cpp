#include "platform/linux/copy_keystroke.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include "platform/platform_bridge.hpp"

namespace lexorin::platform {

namespace {

constexpr std::uint64_t kFlagShift = 0x20000;

// Terminals that copy with Control+Shift+C.
constexpr std::array<std::string_view, 9> kShiftCopyTerminals = {
    "kitty", "alacritty", "konsole", "tilix", "terminator", "wezterm", "foot", "sakura", "terminology"};
// Terminals where no copy keystroke exists: both forms reach the program as an interrupt.
constexpr std::array<std::string_view, 6> kNoCopyTerminals = {"xterm", "uxterm",      "urxvt",
                                                              "rxvt",  "st-256color", "st"};

}  // namespace

std::optional<Keystroke> copy_keystroke_for(std::string_view window_class) {
  std::string name(window_class);
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  const auto listed = [&](const auto& list) {
    return std::find(list.begin(), list.end(), name) != list.end();
  };
  if (listed(kNoCopyTerminals)) return std::nullopt;
  // "Gnome-terminal", "Xfce4-terminal", "Mate-terminal", "org.gnome.Console"-like terminals.
  if (listed(kShiftCopyTerminals) || name.find("terminal") != std::string::npos)
    return Keystroke{kKeyC, kFlagCommand | kFlagShift};
  return Keystroke{kKeyC, kFlagCommand};
}

}  // namespace lexorin::platform
