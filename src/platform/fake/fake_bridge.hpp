// An in-memory PlatformBridge: a clipboard, a list of application windows, a
// pointer and a log of key events.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/platform_bridge.hpp"

namespace lexorin::platform::fake {

class FakeBridge final : public PlatformBridge {
 public:
  struct KeyEvent {
    std::uint16_t key_code;
    std::uint64_t flags;
    bool down;
    bool operator==(const KeyEvent&) const = default;
  };

  // The active application's class; none: no active window; an empty optional inside: no class.
  std::optional<std::optional<std::string>> active_class;
  std::vector<std::string> running;  // classes of the open windows
  std::uint64_t active_window = 1;   // the window of active_class
  std::vector<std::uint64_t> open_windows;
  std::optional<std::string> activated;
  std::optional<std::uint64_t> activated_window;  // set when a window was activated as itself
  std::optional<std::string> clipboard;
  std::vector<KeyEvent> keys;
  std::pair<double, double> pointer{0, 0};
  bool accessibility_enabled = false;

  CaptureResult<std::string> get_selected_text() override;
  CaptureResult<std::pair<double, double>> get_cursor_position() override { return pointer; }
  bool has_accessibility_permission() override { return accessibility_enabled; }
  CaptureResult<void> request_accessibility_permission() override {
    accessibility_enabled = true;
    return {};
  }
  CaptureResult<void> send_key_event(std::uint16_t key_code, std::uint64_t flags) override;
  CaptureResult<void> hide_application() override { return {}; }
  CaptureResult<std::string> get_active_app_bundle_id() override;
  CaptureResult<void> activate_app_by_bundle_id(const std::string& bundle_id) override;
  CaptureResult<ActiveApp> get_active_app() override;
  // The window itself when it is in open_windows, else the class as activate_app_by_bundle_id.
  CaptureResult<void> activate_window(std::uint64_t window, const std::string& bundle_id) override;
  CaptureResult<void> write_to_clipboard(const std::string& text) override;
};

}  // namespace lexorin::platform::fake
