// From a press of the global shortcut to the panel's opening.
#pragma once

#include "shell/global_shortcut.hpp"

namespace lexorin::shell {
class AppHandle;
}  // namespace lexorin::shell

namespace lexorin::app {

// The plugin's one handler. Returns at once: the capture runs on a thread of its own.
void on_global_shortcut(const shell::AppHandle& app, const shell::ShortcutEvent& event);

// The body of the thread started for an accepted press.
void hotkey_thread(const shell::AppHandle& app);

void handle_hotkey_pressed(const shell::AppHandle& app);

}  // namespace lexorin::app
