// The operating-system operations the core needs around a captured selection.
// A caller makes a bridge where it needs one (make_bridge), uses it and drops it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "platform/capture_error.hpp"

namespace lexorin::platform {

// Key codes and flag bits as the paste and copy keystrokes name them.
inline constexpr std::uint16_t kKeyC = 8;
inline constexpr std::uint16_t kKeyV = 9;
inline constexpr std::uint64_t kFlagCommand = 0x100000;
// The event-flag bits that are looked at; all others are dropped.
inline constexpr std::uint64_t kKnownFlagBits = 0xFF0100;

// The active window and its application's identifier, read together.
struct ActiveApp {
  std::uint64_t window;
  std::string bundle_id;
  bool operator==(const ActiveApp&) const = default;
};

class PlatformBridge {
 public:
  virtual ~PlatformBridge() = default;

  // Always fails: the selection is read by the capture functions instead.
  virtual CaptureResult<std::string> get_selected_text() = 0;
  // The pointer's position on the screen.
  virtual CaptureResult<std::pair<double, double>> get_cursor_position() = 0;
  // True when the accessibility bus is enabled. Never prompts.
  virtual bool has_accessibility_permission() = 0;
  // Turns the accessibility bus on when it is off; never waits for anyone, always succeeds.
  virtual CaptureResult<void> request_accessibility_permission() = 0;
  // Posts key down, key up, key up of `key_code` with the modifiers of `flags`
  // (reduced to kKnownFlagBits; Command is pressed as Control) to the focused window.
  virtual CaptureResult<void> send_key_event(std::uint16_t key_code, std::uint64_t flags) = 0;
  // Iconifies this process's own top-level windows.
  virtual CaptureResult<void> hide_application() = 0;
  // The class of the active window: "No frontmost application", "Bundle ID is null";
  // without a display "Failed to get NSWorkspace class".
  virtual CaptureResult<std::string> get_active_app_bundle_id() = 0;
  // Activates the most recently raised window of that class: "No running app with that bundle ID".
  virtual CaptureResult<void> activate_app_by_bundle_id(const std::string& bundle_id) = 0;
  // The active window with its class; the errors of get_active_app_bundle_id.
  virtual CaptureResult<ActiveApp> get_active_app() = 0;
  // Activates exactly `window` while it is open with that class; once it has gone, as
  // activate_app_by_bundle_id does (with its errors).
  virtual CaptureResult<void> activate_window(std::uint64_t window, const std::string& bundle_id) = 0;
  // Puts the text on CLIPBOARD; a text with a NUL fails with "Failed to create CString from text".
  virtual CaptureResult<void> write_to_clipboard(const std::string& text) = 0;
};

// The implementation of this machine (X11, XTest, AT-SPI, the shell's clipboard).
std::unique_ptr<PlatformBridge> make_bridge();

}  // namespace lexorin::platform
