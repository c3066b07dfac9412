/*
 * Carries out the core's desktop requests against the X server. An operation that talks to the
 * server makes its own x11::Connection, tests it before use and reports failure as a CaptureError.
 * The window class serves as the bundle id throughout: get_active_app hands out a window id with
 * its class, and activate_window takes the same pair to bring that window back. Permission and
 * clipboard requests are handed on to their own modules.
 */
#include "platform/linux/linux_bridge.hpp"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/linux/a11y_status.hpp"
#include "platform/linux/keymap.hpp"
#include "platform/linux/x11_display.hpp"
#include "shell/clipboard.hpp"

namespace lexorin::platform {

namespace {

// Applications miss a key press whose down and up arrive together; a short gap makes them reliable.
constexpr auto kKeyGap = std::chrono::milliseconds(12);

// Shared by the pointer and key operations; a server without XTest gives the same error as a
// missing display.
CaptureError no_display() { return CaptureError::unknown("Failed to create CGEventSource"); }

}  // namespace

CaptureResult<std::string> LinuxBridge::get_selected_text() {
  return std::unexpected(CaptureError::not_available(
      "The selection is read by the selected-text reader through the capture commands"));
}

CaptureResult<std::pair<double, double>> LinuxBridge::get_cursor_position() {
  x11::Connection x;
  if (!x) return std::unexpected(no_display());
  ::Window root = None, child = None;
  int root_x = 0, root_y = 0, win_x = 0, win_y = 0;
  unsigned int mask = 0;
  // Root coordinates are given also when the pointer is on another screen.
  XQueryPointer(x.get(), x.root(), &root, &child, &root_x, &root_y, &win_x, &win_y, &mask);
  // A reply fills in the root window, so None here means that the zero coordinates are not a
  // position.
  if (root == None) return std::unexpected(CaptureError::unknown("Failed to create CGEvent"));
  return std::pair<double, double>{static_cast<double>(root_x), static_cast<double>(root_y)};
}

bool LinuxBridge::has_accessibility_permission() { return a11y_status::is_enabled(); }

CaptureResult<void> LinuxBridge::request_accessibility_permission() {
  // What SystemAccessibilityApi::request_permission_with_prompt does (its header clashes with Xlib's).
  a11y_status::request_with_prompt();
  // Success says only that the request was made; has_accessibility_permission tells the state.
  return {};
}

CaptureResult<void> LinuxBridge::send_key_event(std::uint16_t key_code, std::uint64_t flags) {
  const std::uint64_t reduced = flags & kKnownFlagBits;
  x11::Connection x;
  if (!x) return std::unexpected(no_display());
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(x.get(), &event_base, &error_base, &major, &minor))
    return std::unexpected(no_display());

  const auto keysym = keymap::keysym_for(key_code);
  // Which keycode carries a keysym depends on the server's keyboard mapping; 0 means none does. A
  // key code without a keysym also becomes 0, so one check covers both before anything is pressed.
  const KeyCode key = keysym ? XKeysymToKeycode(x.get(), *keysym) : 0;
  if (key == 0) return std::unexpected(CaptureError::unknown("Failed to create key down event"));
  std::vector<KeyCode> modifiers;
  for (KeySym m : keymap::modifiers_for(reduced))
    if (KeyCode code = XKeysymToKeycode(x.get(), m)) modifiers.push_back(code);

  // Modifiers down, the key down, up and up again (as the paste road posts it), modifiers up.
  for (KeyCode m : modifiers) XTestFakeKeyEvent(x.get(), m, True, CurrentTime);
  XTestFakeKeyEvent(x.get(), key, True, CurrentTime);
  // Requests wait in Xlib's buffer: without this sync the press could leave together with the
  // release, and the sleep would put no gap between them.
  XSync(x.get(), False);
  std::this_thread::sleep_for(kKeyGap);
  XTestFakeKeyEvent(x.get(), key, False, CurrentTime);
  XTestFakeKeyEvent(x.get(), key, False, CurrentTime);
  // Released in reverse: modifiers pressed as A, B go up as B, A.
  for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it)
    XTestFakeKeyEvent(x.get(), *it, False, CurrentTime);
  XSync(x.get(), False);
  return {};
}

CaptureResult<void> LinuxBridge::hide_application() {
  x11::Connection x;
  if (!x) return std::unexpected(CaptureError::unknown("Failed to get NSApplication class"));
  const long own = static_cast<long>(getpid());
  // A window without a process id gives an empty optional, which never equals `own`, so it is left
  // alone. Finding no window to iconify is still a success.
  for (::Window window : x11::client_windows_by_stacking(x))
    if (x11::window_pid(x, window) == own) XIconifyWindow(x.get(), window, DefaultScreen(x.get()));
  XSync(x.get(), False);
  return {};
}

CaptureResult<std::string> LinuxBridge::get_active_app_bundle_id() {
  auto active = get_active_app();
  if (!active) return std::unexpected(std::move(active.error()));
  return std::move(active->bundle_id);
}

CaptureResult<ActiveApp> LinuxBridge::get_active_app() {
  x11::Connection x;
  // No display is a failed system call, not a missing application.
  if (!x) return std::unexpected(CaptureError::unknown("Failed to get NSWorkspace class"));
  const auto window = x11::active_window(x);
  if (!window) return std::unexpected(CaptureError::not_available("No frontmost application"));
  // The class is a separate request, so a window that closed since the lookup gives none, as does
  // one without a class.
  auto klass = x11::window_class(x, *window);
  if (!klass) return std::unexpected(CaptureError::not_available("Bundle ID is null"));
  return ActiveApp{*window, std::move(*klass)};
}

CaptureResult<void> LinuxBridge::activate_app_by_bundle_id(const std::string& bundle_id) {
  // None names no particular window, which leaves only the search by class.
  return activate_window(None, bundle_id);
}

CaptureResult<void> LinuxBridge::activate_window(std::uint64_t window, const std::string& bundle_id) {
  // Classes are read as C strings, so an id with an embedded NUL could never match one.
  if (bundle_id.find('\0') != std::string::npos)
    return std::unexpected(CaptureError::unknown("Invalid bundle ID string"));
  x11::Connection x;
  if (!x) return std::unexpected(CaptureError::unknown("Failed to get running applications"));

  // The window itself while it is still open with that class: an id of a closed window may
  // have been given to another one. Otherwise the most recently raised window of the class.
  const auto windows = x11::client_windows_by_stacking(x);
  ::Window target = None;
  if (window != None && std::find(windows.begin(), windows.end(), window) != windows.end() &&
      x11::window_class(x, window) == bundle_id)
    target = window;
  // Walks from the end of the list: with windows 5, 7, 9, where 5 and 9 have the class, 9 is
  // taken. Skipped when the given window was accepted.
  for (auto it = windows.rbegin(); it != windows.rend() && target == None; ++it)
    if (x11::window_class(x, *it) == bundle_id) target = *it;
  if (target == None)
    return std::unexpected(CaptureError::not_available("No running app with that bundle ID"));

  // X errors arrive after the request that caused them, so the trap must outlive the send;
  // failed() syncs before it looks.
  x11::ErrorTrap trap(x.get());
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = target;
  event.xclient.message_type = x.atom("_NET_ACTIVE_WINDOW");
  event.xclient.format = 32;
  event.xclient.data.l[0] = 2;  // a request on the user's behalf, like a pager's
  event.xclient.data.l[1] = static_cast<long>(x11::server_time(x));
  // The requestor's own active window; 0 for none.
  event.xclient.data.l[2] = 0;
  // Goes to the root window, where the window manager listens and decides. Success means the
  // request was sent, not that the window is already in front.
  const Status sent =
      XSendEvent(x.get(), x.root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  if (trap.failed() || !sent) return std::unexpected(CaptureError::unknown("Failed to activate app"));
  return {};
}

CaptureResult<void> LinuxBridge::write_to_clipboard(const std::string& text) {
  // Refused before the clipboard is touched, so its content stays as it was.
  if (text.find('\0') != std::string::npos)
    return std::unexpected(CaptureError::unknown("Failed to create CString from text"));
  shell::clipboard::write_text(text);
  return {};
}

std::unique_ptr<PlatformBridge> make_bridge() { return std::make_unique<LinuxBridge>(); }

}  // namespace lexorin::platform
