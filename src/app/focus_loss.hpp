// The panel is transient: when it loses the focus, and no flag holds it open,
// it goes away, forgets the pending selection and pastes a pending replacement.
#pragma once

#include <functional>
#include <string>

#include "commands/states.hpp"
#include "shell/window.hpp"

namespace lexorin::shell {
class AppHandle;
}  // namespace lexorin::shell

namespace lexorin::app {

// The states the handler reads and clears, and what it does with the window
// and a taken replacement; filled from the application for the real listener.
struct FocusLossRoad {
  commands::SuppressBlur& suppress_blur;
  commands::KeepWindow& keep_window;
  commands::TrayToggleInProgress& tray_toggle;
  commands::PendingHotkeyContext& pending_context;
  commands::PendingReplacement& pending_replacement;
  std::function<void()> hide_panel;
  std::function<void(std::string)> start_paste;
};

// True when the event hid the panel.
bool handle_panel_window_event(const shell::WindowEvent& event, const FocusLossRoad& road);

// The window-event listener: every event of every window, on the main thread.
void on_main_window_event(const shell::AppHandle& app, const shell::WindowEvent& event);

}  // namespace lexorin::app
