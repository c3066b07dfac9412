// The active window, for code that must not see the X11 headers (their macros clash).
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace lexorin::platform {

struct ActiveWindowInfo {
  std::optional<std::string> window_class;  // WM_CLASS's class part
  std::optional<long> pid;                  // _NET_WM_PID
};

// None when there is no active window (or no display).
std::optional<ActiveWindowInfo> active_window_info();

// True once no key is down (or there is no display), false when `limit` passed first.
bool wait_until_keys_released(std::chrono::milliseconds limit);

// Bytes as UTF-8, each invalid sequence replaced by U+FFFD.
std::string valid_utf8(std::string_view bytes);

}  // namespace lexorin::platform
