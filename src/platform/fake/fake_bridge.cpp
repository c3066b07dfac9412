/*
 * Keeps a pretend desktop in plain fields that a test can set beforehand and inspect afterwards.
 * Activation and clipboard writes check their input before changing a field, so a failed call
 * leaves the state as it was. A successful activation also replaces the active class, which later
 * queries for the active application report.
 */
#include "platform/fake/fake_bridge.hpp"

#include <algorithm>

namespace lexorin::platform::fake {

CaptureResult<std::string> FakeBridge::get_selected_text() {
  return std::unexpected(CaptureError::not_available("The selection is read by the capture commands"));
}

CaptureResult<void> FakeBridge::send_key_event(std::uint16_t key_code, std::uint64_t flags) {
  // Bits outside kKnownFlagBits are dropped before logging, so expected events must be written
  // with the masked flags.
  const std::uint64_t reduced = flags & kKnownFlagBits;
  keys.push_back({key_code, reduced, true});
  keys.push_back({key_code, reduced, false});
  keys.push_back({key_code, reduced, false});
  return {};
}

CaptureResult<std::string> FakeBridge::get_active_app_bundle_id() {
  // The outer optional tells whether a window is active, the inner one whether it has a class;
  // each absence has its own error.
  if (!active_class) return std::unexpected(CaptureError::not_available("No frontmost application"));
  if (!*active_class) return std::unexpected(CaptureError::not_available("Bundle ID is null"));
  return **active_class;
}

CaptureResult<void> FakeBridge::activate_app_by_bundle_id(const std::string& bundle_id) {
  if (bundle_id.find('\0') != std::string::npos)
    return std::unexpected(CaptureError::unknown("Invalid bundle ID string"));
  if (std::find(running.begin(), running.end(), bundle_id) == running.end())
    return std::unexpected(CaptureError::not_available("No running app with that bundle ID"));
  activated = bundle_id;
  active_class = bundle_id;
  return {};
}

CaptureResult<ActiveApp> FakeBridge::get_active_app() {
  auto bundle_id = get_active_app_bundle_id();
  if (!bundle_id) return std::unexpected(std::move(bundle_id.error()));
  return ActiveApp{active_window, std::move(*bundle_id)};
}

CaptureResult<void> FakeBridge::activate_window(std::uint64_t window, const std::string& bundle_id) {
  // A window that is not listed falls back to its class; on that path active_window and
  // activated_window keep their earlier values.
  if (std::find(open_windows.begin(), open_windows.end(), window) == open_windows.end())
    return activate_app_by_bundle_id(bundle_id);
  if (bundle_id.find('\0') != std::string::npos)
    return std::unexpected(CaptureError::unknown("Invalid bundle ID string"));
  activated = bundle_id;
  activated_window = window;
  active_class = bundle_id;
  active_window = window;
  return {};
}

CaptureResult<void> FakeBridge::write_to_clipboard(const std::string& text) {
  if (text.find('\0') != std::string::npos)
    return std::unexpected(CaptureError::unknown("Failed to create CString from text"));
  clipboard = text;
  return {};
}

}  // namespace lexorin::platform::fake
