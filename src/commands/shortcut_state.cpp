#include "commands/shortcut_state.hpp"

#include "commands/settings_update.hpp"
#include "commands/states.hpp"
#include "shell/desktop_session.hpp"
#include "shell/global_shortcut.hpp"

namespace lexorin::commands {

runtime::Task<commands::CommandResult> get_shortcut_state(commands::Call call) {
  // Not halfway through a change, between the old shortcut's release and the new one's grab.
  auto& lock = call.app.state<SettingsChangeLock>().mutex;
  auto held = co_await lock.lock();
  const std::string accelerator = call.app.state<CurrentShortcut>().get();
  auto* shortcuts = call.app.plugin<shell::GlobalShortcutPlugin>();
  co_return Json{{"accelerator", accelerator},
                 {"registered", shortcuts != nullptr && shortcuts->is_registered(accelerator)},
                 {"x11_only", shell::wayland_session()}};
}

}  // namespace lexorin::commands
