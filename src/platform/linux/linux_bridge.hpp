// PlatformBridge on X11 (active window, activation, pointer), XTest (keys),
// AT-SPI (the accessibility switch) and the shell's CLIPBOARD.
#pragma once

#include "platform/platform_bridge.hpp"

namespace lexorin::platform {

// Serves the core's platform requests on a Linux desktop. It adds no fields, so what one call
// learns reaches the next only through the caller, as with the window and class from
// get_active_app.
class LinuxBridge final : public PlatformBridge {
 public:
  CaptureResult<std::string> get_selected_text() override;
  CaptureResult<std::pair<double, double>> get_cursor_position() override;
  bool has_accessibility_permission() override;
  CaptureResult<void> request_accessibility_permission() override;
  CaptureResult<void> send_key_event(std::uint16_t key_code, std::uint64_t flags) override;
  CaptureResult<void> hide_application() override;
  CaptureResult<std::string> get_active_app_bundle_id() override;
  CaptureResult<void> activate_app_by_bundle_id(const std::string& bundle_id) override;
  CaptureResult<ActiveApp> get_active_app() override;
  // An id that is 0, closed or now of another class falls back to the last listed window of class
  // `bundle_id`.
  CaptureResult<void> activate_window(std::uint64_t window, const std::string& bundle_id) override;
  CaptureResult<void> write_to_clipboard(const std::string& text) override;
};

}  // namespace lexorin::platform
