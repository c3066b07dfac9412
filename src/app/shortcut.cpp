#include "app/shortcut.hpp"

#include "app/panel.hpp"
#include "app/shortcut_key.hpp"
#include "app/threads.hpp"
#include "capture/decide_tray_context.hpp"
#include "shell/app.hpp"

namespace lexorin::app {

namespace {

// A failed query counts as "no".
bool answer(const shell::WindowResult<bool>& r) { return r && *r; }

// A release that never comes (a grab lost meanwhile) does not stop the capture for good.
constexpr std::chrono::milliseconds kReleaseWait{2000};

}  // namespace

void on_global_shortcut(const shell::AppHandle& app, const shell::ShortcutEvent& event) {
  ShortcutKey* key = app.try_state<ShortcutKey>();
  if (event.state != shell::ShortcutState::Pressed) {
    if (key != nullptr) key->release();
    return;
  }
  if (key != nullptr) key->press();
  // The panel in front already has what the user asked for: the press neither hides nor refills it.
  if (auto window = app.window(kPanelLabel);
      window && answer(window->is_visible()) && answer(window->is_focused()))
    return;
  spawn_thread([app] { hotkey_thread(app); });
}

void hotkey_thread(shell::AppHandle app) { handle_hotkey_pressed(app); }

void handle_hotkey_pressed(const shell::AppHandle& app) {
  // Until the key is up the application does not have its focus back, and its selection cannot be
  // read: the capture starts at the release that the grab's thread delivers.
  if (ShortcutKey* key = app.try_state<ShortcutKey>()) key->wait_released(kReleaseWait);
  auto context = capture::decide_tray_context(capture::kShortcutForm);
  auto window = app.window(kPanelLabel);
  if (!window) return;
  // Opened meanwhile (from the tray, or by an earlier press): leave it as it is.
  if (answer(window->is_visible())) return;
  show_panel(app, std::move(context));
}

}  // namespace lexorin::app
