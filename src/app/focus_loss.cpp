/*
 * Decides whether a focus loss closes the panel, and closes it. The listener gathers the states
 * and two actions into a road, and the handler works from that road alone, so it can be driven
 * without a running application. The panel is hidden before a paste is started.
 */
#include "app/focus_loss.hpp"

#include "app/panel.hpp"
#include "app/threads.hpp"
#include "commands/replace.hpp"
#include "shell/app_handle.hpp"

namespace lexorin::app {

bool handle_panel_window_event(const shell::WindowEvent& event, const FocusLossRoad& road) {
  if (event.label != kPanelLabel || event.kind != shell::WindowEventKind::Blurred) return false;
  // Tested before the other two flags, so a loss under the shield is recorded even while one of
  // those is set.
  if (road.suppress_blur.value.load()) {
    // Not forgotten: when the shield ends, a panel still without the focus closes (release_suppress_blur).
    road.suppress_blur.focus_lost.store(true);
    return false;
  }
  if (road.keep_window.value.load() || road.tray_toggle.flag->load()) return false;
  road.hide_panel();
  road.pending_context.set(std::nullopt);
  // Taken, not copied: a second focus loss finds nothing and pastes nothing.
  if (auto text = road.pending_replacement.take()) road.start_paste(std::move(*text));
  return true;
}

void on_main_window_event(const shell::AppHandle& app, const shell::WindowEvent& event) {
  // Events of other windows leave here, before any state is looked up.
  if (event.label != kPanelLabel) return;
  const FocusLossRoad road{
      .suppress_blur = app.state<commands::SuppressBlur>(),
      .keep_window = app.state<commands::KeepWindow>(),
      .tray_toggle = app.state<commands::TrayToggleInProgress>(),
      .pending_context = app.state<commands::PendingHotkeyContext>(),
      .pending_replacement = app.state<commands::PendingReplacement>(),
      .hide_panel =
          [&app] {
            if (auto window = app.window(kPanelLabel)) (void)window->hide();
          },
      .start_paste =
          [](std::string text) {
            // The thread owns its text, since it can still be running after this call has
            // returned.
            spawn_thread([text = std::move(text)] { commands::paste_pending_replacement(text); });
          },
  };
  handle_panel_window_event(event, road);
}

}  // namespace lexorin::app
