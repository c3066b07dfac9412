// Commands that steer what happens around the panel window.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "commands/command.hpp"
#include "platform/platform_bridge.hpp"

namespace lexorin::commands {

inline constexpr const char* kSettingsLabel = "settings";

// Brings the one settings window to the front, creating it when there is none. Never fails.
void open_settings_window(const shell::AppHandle& app);

// Re-activates the window that was in front when the panel opened (its application's
// most recently raised window once it has gone); its error's display text when that fails.
// Hides no window itself.
runtime::Task<commands::CommandResult> hide_app(commands::Call call);
// hide_app's activation: the remembered window when there is one, else the application.
platform::CaptureResult<void> reactivate(platform::PlatformBridge& bridge, const std::string& bundle_id,
                                         std::optional<std::uint64_t> window);
// `keep`: whether the panel stays open when it loses the focus.
runtime::Task<commands::CommandResult> set_keep_window(commands::Call call);
// `recording`: whether the settings window's shortcut recorder is waiting for a key combination.
// While it is and the settings window has the focus, the shortcut opens nothing.
runtime::Task<commands::CommandResult> set_shortcut_recording(commands::Call call);
// Shows or creates the settings window; null even when it could not be created.
runtime::Task<commands::CommandResult> open_settings(commands::Call call);

}  // namespace lexorin::commands
