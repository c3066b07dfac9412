// The tray icon with its menu, its Open action, and the settings window.
#pragma once

#include <expected>
#include <memory>
#include <string>

#include "shell/tray.hpp"

namespace lexorin::shell {
class AppHandle;
}  // namespace lexorin::shell

namespace lexorin::app {

inline constexpr const char* kOpenItem = "open-lexorin";
inline constexpr const char* kSettingsItem = "settings";
inline constexpr const char* kCheckForUpdatesItem = "check-for-updates";
inline constexpr const char* kHelpItem = "help";
inline constexpr const char* kQuitItem = "quit";

// Builds the tray for the life of the process; returns the Open item's handle.
std::expected<std::shared_ptr<shell::TrayMenuItem>, std::string> setup_tray(const shell::AppHandle& app);

// The menu's handler, on the main thread; never blocks.
void on_tray_menu_event(const shell::AppHandle& app, const std::string& id);

// The body of the thread started by the Open item.
void tray_open_thread(const shell::AppHandle& app);

// The web site's help page, which the Help item opens in the default browser.
std::string help_url();

}  // namespace lexorin::app
