/*
 * Describes the tray icon and its menu to the shell and carries out what the user picks there.
 * `setup_tray` hands over a handler that passes the id of a chosen item to `on_tray_menu_event`.
 * Quit, Settings and the update check are dealt with in the handler itself, while Open and Help
 * move to threads of their own. Open also raises a shared flag, which `tray_open_thread` lowers at
 * its end, so that one tray opening runs at a time.
 */
#include "app/tray.hpp"

#include <cstdio>

#include "app/panel.hpp"
#include "app/threads.hpp"
#include "app/tray_icon.hpp"
#include "auth/endpoints.hpp"
#include "auth/login.hpp"
#include "capture/decide_tray_context.hpp"
#include "commands/states.hpp"
#include "commands/window_commands.hpp"
#include "shell/app_handle.hpp"
#include "shell/context.hpp"

namespace lexorin::app {

std::expected<std::shared_ptr<shell::TrayMenuItem>, std::string> setup_tray(const shell::AppHandle& app) {
  auto icon = shell::Image::from_png(tray_icon_png());
  if (!icon) return std::unexpected("Failed to load tray icon: " + icon.error());

  shell::TrayDefinition definition{
      .id = app.package().identifier.empty() ? std::string("lexorin") : app.package().identifier,
      .icon = std::move(*icon),
      .symbolic_svg = std::string(tray_icon_symbolic_svg()),
      .icon_name = "lexorin",
      .icon_as_template = true,
      .tooltip = "Lexorin",
      .menu =
          {
              shell::TrayMenuEntry::item(kOpenItem, "Open Lexorin"),
              shell::TrayMenuEntry::separator(),
              shell::TrayMenuEntry::item(kSettingsItem, "Settings..."),
              shell::TrayMenuEntry::item(kCheckForUpdatesItem, "Check for Updates"),
              shell::TrayMenuEntry::item(kHelpItem, "Help"),
              shell::TrayMenuEntry::item(kQuitItem, "Quit"),
          },
      .on_menu_event = [app](const std::string& id) { on_tray_menu_event(app, id); },
  };
  auto items = shell::build_tray(std::move(definition));
  if (!items) return std::unexpected(items.error());
  // Only the Open item's handle goes back to the caller; a menu without it counts as a failed
  // setup.
  for (auto& item : *items)
    if (item->id() == kOpenItem) return item;
  return std::unexpected(std::string("the tray menu has no Open item"));
}

void on_tray_menu_event(const shell::AppHandle& app, const std::string& id) {
  if (id == kQuitItem) {
    app.exit(0);
  } else if (id == kSettingsItem) {
    commands::open_settings_window(app);
  } else if (id == kOpenItem) {
    // Open never hides a visible panel; a failed query counts as hidden.
    if (auto window = app.window(app::kPanelLabel)) {
      auto visible = window->is_visible();
      if (visible && *visible) return;
    }
    // Only the click that turns the flag from false to true starts a thread. A second click
    // meanwhile finds true, the exchange fails, and the click is dropped rather than queued.
    bool expected = false;
    if (!app.state<commands::TrayToggleInProgress>().flag->compare_exchange_strong(expected, true)) return;
    // The handle is captured by value because the detached thread may outlive this call.
    app::spawn_thread([app] { tray_open_thread(app); });
  } else if (id == kCheckForUpdatesItem) {
    app.emit("check-for-updates", nullptr);
  } else if (id == kHelpItem) {
    // Starting the browser may take a moment: the menu handler never waits for it.
    app::spawn_thread([] {
      const std::string url = help_url();
      if (auto opened = auth::system_opener()(url); !opened)
        std::fprintf(stderr, "[tray] could not open %s: %s\n", url.c_str(), opened.error().c_str());
    });
  }
  // Anything else: nothing.
}

std::string help_url() { return auth::compiled_endpoints().web_site + "/help"; }

void tray_open_thread(const shell::AppHandle& app) {
  auto flag = app.state<commands::TrayToggleInProgress>().flag;
  // The flag is lowered however the opening ends, so that the next Open can run.
  struct Reset {
    std::shared_ptr<std::atomic<bool>> flag;
    ~Reset() { flag->store(false); }
  } reset{flag};
  // The context is gathered before the panel is shown, as `show_panel` takes it as input.
  auto context = capture::decide_tray_context(capture::kTrayOpenForm);
  app::show_panel(app, std::move(context), app::Opening::kTray);
}

}  // namespace lexorin::app
