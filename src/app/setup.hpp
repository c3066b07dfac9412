// The setup hook: runs once on the main thread when the application starts.
#pragma once

#include <chrono>
#include <expected>
#include <functional>
#include <optional>
#include <string>

#include "app/startup_notices.hpp"
#include "commands/states.hpp"
#include "settings/settings.hpp"

namespace lexorin::shell {
class AppHandle;
}  // namespace lexorin::shell

namespace lexorin::app {

std::expected<void, std::string> setup_app(const shell::AppHandle& app);

using RegisterShortcut = std::function<std::expected<void, std::string>(const std::string&)>;
using SaveSettings = std::function<void(const settings::AppSettings&)>;

// Registers the saved accelerator, else the default (which is then saved), and answers what was
// refused and why.
StartupShortcut register_startup_shortcut(const settings::AppSettings& loaded,
                                          commands::CurrentShortcut& current,
                                          const RegisterShortcut& register_shortcut,
                                          const SaveSettings& save);

// How long a desktop may take to start its tray host after the application before the user is told
// that there is none.
inline constexpr std::chrono::milliseconds kTrayHostGrace{5000};

}  // namespace lexorin::app
