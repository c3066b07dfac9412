// Commands `get_settings` (the stored record, defaults for anything wrong) and
// `update_settings`: one setting per call, checked, made live and saved.
#pragma once

#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <variant>

#include "commands/command.hpp"
#include "commands/states.hpp"
#include "runtime/async_mutex.hpp"
#include "settings/settings.hpp"

namespace lexorin::commands {

inline constexpr const char* kAppearanceChanged = "appearance-changed";

// Settings changes run one at a time: each loads, changes one field and saves
// the whole record, so two at once would lose one of the changes.
struct SettingsChangeLock {
  runtime::AsyncMutex<std::monostate> mutex;
};

// Unicode White_Space off both ends, then every trailing "/".
std::string clean_api_host(std::string_view text);

// What a change needs of the application; the command body fills it in.
struct SettingsChangeDeps {
  using Outcome = std::expected<void, std::string>;
  std::function<settings::AppSettings()> load;
  std::function<Outcome(const settings::AppSettings&)> save;
  std::function<Outcome(const std::string&)> register_shortcut;
  std::function<Outcome(const std::string&)> unregister_shortcut;
  std::function<Outcome(const shell::Json&)> emit_appearance;
  CurrentShortcut* current = nullptr;
};

// The body without the shell: null, or the failure text the page shows.
shell::CommandResult apply_setting_change(const SettingsChangeDeps& deps, std::string_view key,
                                          const shell::Json& value);

// Command `get_settings`: the three settings; never fails.
runtime::Task<commands::CommandResult> get_settings(commands::Call call);

// Command `update_settings` (`key`, `value`).
runtime::Task<commands::CommandResult> update_settings(commands::Call call);

}  // namespace lexorin::commands
