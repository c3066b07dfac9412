// The setup hook: runs once on the main thread when the application starts.
#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <string>

#include "commands/states.hpp"
#include "settings/settings.hpp"
#include "shell/gtk/app.hpp"

namespace lexorin::app {

std::expected<void, std::string> setup_app(const shell::AppHandle& app);

using RegisterShortcut = std::function<std::expected<void, std::string>(const std::string&)>;
using SaveSettings = std::function<void(const settings::AppSettings&)>;

// Registers the saved accelerator, else the default (which is then saved).
// Returns the warning line to print when even the default fails.
std::optional<std::string> register_startup_shortcut(const settings::AppSettings& loaded,
                                                     commands::CurrentShortcut& current,
                                                     const RegisterShortcut& register_shortcut,
                                                     const SaveSettings& save);

}  // namespace lexorin::app
