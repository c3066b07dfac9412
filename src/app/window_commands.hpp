// Commands that steer what happens around the panel window.
#pragma once

#include "app/command.hpp"

namespace lexorin::commands {

// Re-activates the application that was in front when the panel opened; its
// error's display text when that fails. Hides no window itself.
runtime::Task<app::CommandResult> hide_app(app::Call call);
// `keep`: whether the panel stays open when it loses the focus.
runtime::Task<app::CommandResult> set_keep_window(app::Call call);
// Shows or creates the settings window; null even when it could not be created.
runtime::Task<app::CommandResult> open_settings(app::Call call);

}  // namespace lexorin::commands
