// Command `get_shortcut_state`: the shortcut in force and whether it can open the panel, for the
// settings window, which says so where it cannot.
#pragma once

#include "commands/command.hpp"

namespace lexorin::commands {

// {"accelerator": the shortcut in force (or, when none could be registered, the one last tried),
//  "registered": whether its keys reach the application, "x11_only": whether only X11 applications'
//  keys do (a Wayland session)}. Never fails.
runtime::Task<commands::CommandResult> get_shortcut_state(commands::Call call);

}  // namespace lexorin::commands
