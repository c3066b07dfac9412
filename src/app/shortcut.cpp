#include "app/shortcut.hpp"

#include "app/panel.hpp"
#include "app/shortcut_capture.hpp"
#include "app/threads.hpp"
#include "capture/decide_tray_context.hpp"
#include "commands/states.hpp"
#include "commands/window_commands.hpp"
#include "shell/app_handle.hpp"

namespace lexorin::app {

namespace {

// A failed query counts as "no".
bool answer(const shell::WindowResult<bool>& r) { return r && *r; }

bool visible(const std::optional<shell::Window>& window) { return window && answer(window->is_visible()); }

// The settings window's recorder listens for a new combination: the shortcut pressed there is a key
// for the recorder (which the key grab keeps from it), not a request for the panel.
bool recorder_listens(const shell::AppHandle& app) {
  const auto* recording = app.try_state<commands::ShortcutRecording>();
  if (recording == nullptr || !recording->value.load()) return false;
  auto settings = app.window(commands::kSettingsLabel);
  return settings && answer(settings->is_focused());
}

}  // namespace

void on_global_shortcut(const shell::AppHandle& app, const shell::ShortcutEvent& event) {
  if (event.state != shell::ShortcutState::Pressed) return;
  // The panel on screen already answers the press: it is neither hidden, nor refilled, nor opened
  // again once it closes.
  if (visible(app.window(kPanelLabel))) return;
  if (recorder_listens(app)) return;
  // A press while the capture of an earlier one runs belongs to the same opening.
  auto* capture = app.try_state<ShortcutCapture>();
  if (capture != nullptr && !capture->begin()) return;
  spawn_thread([app] { hotkey_thread(app); });
}

void hotkey_thread(const shell::AppHandle& app) {
  handle_hotkey_pressed(app);
  if (auto* capture = app.try_state<ShortcutCapture>()) capture->end();
}

void handle_hotkey_pressed(const shell::AppHandle& app) {
  // The capture starts at the press: the key grab lets the keyboard go at once, so the application
  // keeps its focus and its selection can be read while the key is down. The copy-based reader
  // waits for the keys to come up itself.
  auto context = capture::decide_tray_context(capture::kShortcutForm);
  auto window = app.window(kPanelLabel);
  if (!window) return;
  // Opened meanwhile (from the tray): leave it as it is.
  if (visible(window)) return;
  show_panel(app, std::move(context));
}

}  // namespace lexorin::app
