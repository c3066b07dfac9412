/*
 * Checks and applies one setting change, chosen by its key. Each handler tests the value's type,
 * loads the whole record, replaces one field and saves it, reaching the application only through
 * the functions in SettingsChangeDeps. The update command holds the change lock around all of
 * this; apply_setting_change takes no lock itself, so other callers must keep changes apart. An
 * appearance is announced after its save, whereas a shortcut is registered before its save.
 */
#include "commands/settings_update.hpp"

#include "shell/global_shortcut.hpp"
#include "text/white_space.hpp"

namespace lexorin::commands {

namespace {

using Json = shell::Json;

shell::CommandResult failure(std::string text) { return std::unexpected(std::move(text)); }

shell::CommandResult saved(const SettingsChangeDeps::Outcome& outcome) {
  if (!outcome) return failure(outcome.error());
  return Json(nullptr);
}

shell::CommandResult change_api_host(const SettingsChangeDeps& deps, const Json& value) {
  if (!value.is_string()) return failure("api_host must be a string");
  std::string host = clean_api_host(value.get_ref<const std::string&>());
  // Tested after cleaning, so " // " is refused as well: trimming leaves "//" and both slashes
  // then fall away.
  if (host.empty()) return failure("api_host cannot be empty");
  settings::AppSettings settings = deps.load();
  settings.api_host = std::move(host);
  return saved(deps.save(settings));
}

shell::CommandResult change_appearance(const SettingsChangeDeps& deps, const Json& value) {
  if (!value.is_string()) return failure("appearance must be a string");
  const auto& appearance = value.get_ref<const std::string&>();
  // The match is exact, so "Dark" is refused and the stored record stays as it was.
  if (appearance != "dark" && appearance != "system" && appearance != "light")
    return failure("Invalid appearance value: '" + appearance + "'");
  settings::AppSettings settings = deps.load();
  settings.appearance = appearance;
  if (auto done = deps.save(settings); !done) return failure(done.error());
  // Only a saved change is announced.
  return saved(deps.emit_appearance(Json(appearance)));
}

// The old keys are released first, so asking for the shortcut already in force registers it afresh
// instead of competing with itself.
shell::CommandResult change_shortcut(const SettingsChangeDeps& deps, const Json& value) {
  if (!value.is_string()) return failure("global_shortcut must be a string");
  const auto& wanted = value.get_ref<const std::string&>();
  // The state is locked only to copy or replace the text, never across the plugin or the store.
  const std::string old = deps.current->get();
  (void)deps.unregister_shortcut(old);
  // On a refusal the old shortcut is requested again, and neither the current text nor the stored
  // record is touched.
  if (auto registered = deps.register_shortcut(wanted); !registered) {
    (void)deps.register_shortcut(old);
    return failure("Failed to register '" + wanted + "': " + registered.error() + ". Reverted to '" + old +
                   "'.");
  }
  // Set once the registration succeeds, so the state names the registered shortcut even if the
  // save below fails.
  deps.current->set(wanted);
  settings::AppSettings settings = deps.load();
  settings.global_shortcut = wanted;
  return saved(deps.save(settings));
}

// The closures copy the handle but keep plain pointers to the plugin and the shortcut state, so
// the result must not outlive the application. Without the plugin, a shortcut change fails before
// anything is saved.
SettingsChangeDeps deps_of(const shell::AppHandle& app) {
  auto* shortcuts = app.plugin<shell::GlobalShortcutPlugin>();
  auto missing = [] {
    return SettingsChangeDeps::Outcome(std::unexpected(std::string("no shortcut plugin")));
  };
  return SettingsChangeDeps{
      .load = [app] { return settings::load_settings(app); },
      .save = [app](const settings::AppSettings& s) { return settings::save_settings(app, s); },
      .register_shortcut =
          [shortcuts, missing](const std::string& accelerator) {
            return shortcuts ? shortcuts->register_shortcut(accelerator) : missing();
          },
      .unregister_shortcut =
          [shortcuts, missing](const std::string& accelerator) {
            return shortcuts ? shortcuts->unregister_shortcut(accelerator) : missing();
          },
      // The shell's broadcast drops what it cannot deliver; it has no error to pass on.
      .emit_appearance =
          [app](const Json& appearance) {
            app.emit(kAppearanceChanged, appearance);
            return SettingsChangeDeps::Outcome{};
          },
      .current = &app.state<CurrentShortcut>(),
  };
}

}  // namespace

// Trimming comes first because a trailing blank would hide the slash: "host/ " becomes "host/",
// then "host".
std::string clean_api_host(std::string_view text) {
  std::string_view host = text::trim_white_space(text);
  while (host.ends_with('/')) host.remove_suffix(1);
  return std::string(host);
}

shell::CommandResult apply_setting_change(const SettingsChangeDeps& deps, std::string_view key,
                                          const Json& value) {
  if (key == "api_host") return change_api_host(deps, value);
  if (key == "appearance") return change_appearance(deps, value);
  if (key == "global_shortcut") return change_shortcut(deps, value);
  return failure("Unknown setting key: '" + std::string(key) + "'");
}

runtime::Task<commands::CommandResult> get_settings(commands::Call call) {
  co_return settings::settings_to_json(settings::load_settings(call.app));
}

runtime::Task<commands::CommandResult> update_settings(commands::Call call) {
  LEX_TRY_ARG(key, shell::args::string(call.args, call.command, "key"));
  LEX_TRY_ARG(value, shell::args::any(call.args, call.command, "value"));
  const SettingsChangeDeps deps = deps_of(call.app);
  auto& lock = call.app.state<SettingsChangeLock>().mutex;
  // Held until the coroutine ends, so the save is finished before the next change loads the
  // record. Building deps earlier is harmless, as its functions read nothing until called.
  auto held = co_await lock.lock();
  co_return apply_setting_change(deps, key, value);
}

}  // namespace lexorin::commands
