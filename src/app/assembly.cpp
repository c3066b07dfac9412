/*
 * Loads the shell's builder before it runs. One function adds the plugins; the other registers one
 * shared object per state type, which handlers later fetch by that type from the application
 * handle. Only the state registration can fail.
 */
#include "app/assembly.hpp"

#include "app/shortcut_capture.hpp"
#include "auth/auth_state.hpp"
#include "commands/settings_update.hpp"
#include "commands/states.hpp"
#include "llm/llm_client.hpp"
#include "shell/app.hpp"
#include "shell/plugins.hpp"
#include "shell/update/updater.hpp"

namespace lexorin::app {

void add_plugins(shell::Builder& builder, shell::GlobalShortcutPlugin::Handler on_shortcut) {
  // The handler is moved into the shortcut plugin, the only one here that takes an argument.
  builder.plugin(std::make_shared<shell::GlobalShortcutPlugin>(std::move(on_shortcut)))
      .plugin(std::make_shared<shell::StorePlugin>())
      .plugin(std::make_shared<shell::LogPlugin>())
      .plugin(std::make_shared<shell::UpdaterPlugin>())
      .plugin(std::make_shared<shell::ProcessPlugin>());
}

std::expected<void, std::string> manage_states(shell::Builder& builder,
                                               std::optional<auth::Endpoints> endpoints) {
  builder.manage(std::make_shared<commands::StreamCancelFlag>())
      .manage(std::make_shared<commands::SuppressBlur>())
      .manage(std::make_shared<commands::TrayToggleInProgress>())
      .manage(std::make_shared<commands::KeepWindow>())
      .manage(std::make_shared<commands::PreviousAppBundleId>())
      .manage(std::make_shared<commands::CurrentShortcut>())
      .manage(std::make_shared<commands::PendingHotkeyContext>())
      .manage(std::make_shared<commands::PendingReplacement>())
      .manage(std::make_shared<ShortcutCapture>())
      .manage(std::make_shared<commands::ShortcutRecording>());
  auto llm = llm::LlmClient::create();
  // On failure the states above are already in the builder, so the caller has to give that builder
  // up; `run` exits with code 101.
  if (!llm) return std::unexpected(llm.error());
  // The client is moved out of the expected, so `llm` must not be used after this line.
  builder.manage(std::make_shared<llm::LlmClient>(std::move(*llm)));
  // Made after the streaming client, as the last of the ten.
  builder.manage(endpoints ? std::make_shared<auth::AuthState>(std::move(*endpoints))
                           : std::make_shared<auth::AuthState>());
  // Not one of the ten: the lock that lets settings changes run one at a time.
  builder.manage(std::make_shared<commands::SettingsChangeLock>());
  return {};
}

}  // namespace lexorin::app
