// The active window, for code that must not see the X11 headers (their macros clash).
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace lexorin::platform {

struct ActiveWindowInfo {
  unsigned long window = 0;                 // the X window
  std::optional<std::string> window_class;  // WM_CLASS's class part
  std::optional<long> pid;                  // its process on this machine (_NET_WM_PID)
};

// None when there is no active window (or no display).
std::optional<ActiveWindowInfo> active_window_info();

// Who holds the PRIMARY selection, seen from the active window. By the convention of X
// applications, selecting text takes PRIMARY and a selection that goes away gives it up.
enum class PrimaryHolder {
  kNobody,
  kThisApplication,  // the window itself, a window inside it, or another window of its process
  kAnotherApplication,
  kUnknown,  // held by a window whose process cannot be told
};
PrimaryHolder primary_holder(const ActiveWindowInfo& active);

// True once no key is down (or there is no display), false when `limit` passed first.
bool wait_until_keys_released(std::chrono::milliseconds limit);

// Bytes as UTF-8, each invalid sequence replaced by U+FFFD.
std::string valid_utf8(std::string_view bytes);

}  // namespace lexorin::platform
