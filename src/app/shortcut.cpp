#include "app/shortcut.hpp"

#include "app/panel.hpp"
#include "app/threads.hpp"
#include "capture/decide_tray_context.hpp"

namespace lexorin::app {

namespace {

// A failed query counts as "no".
bool answer(const shell::WindowResult<bool>& r) { return r && *r; }

}  // namespace

void on_global_shortcut(const shell::AppHandle& app, const shell::ShortcutEvent& event) {
  if (event.state != shell::ShortcutState::Pressed) return;
  // The panel in front already has what the user asked for: the press neither hides nor refills it.
  if (auto window = app.window(kPanelLabel);
      window && answer(window->is_visible()) && answer(window->is_focused()))
    return;
  spawn_thread([app] { hotkey_thread(app); });
}

void hotkey_thread(shell::AppHandle app) { handle_hotkey_pressed(app); }

void handle_hotkey_pressed(const shell::AppHandle& app) {
  auto context = capture::decide_tray_context(capture::kShortcutForm);
  auto window = app.window(kPanelLabel);
  if (!window) return;
  // Opened meanwhile (from the tray, or by an earlier press): leave it as it is.
  if (answer(window->is_visible())) return;
  show_panel(app, std::move(context));
}

}  // namespace lexorin::app
