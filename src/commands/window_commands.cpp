/*
 * Carries out the window commands: raising or creating the settings window, giving the focus back
 * to what was in front before the panel, and storing two switches. Activation goes through a
 * platform bridge made for the call, while the switches are just booleans written into application
 * state.
 */
#include "commands/window_commands.hpp"

#include "commands/states.hpp"
#include "platform/platform_bridge.hpp"

namespace lexorin::commands {

void open_settings_window(const shell::AppHandle& app) {
  // The label is the lookup key: a second call finds the window made by the first and raises it
  // instead of creating a twin.
  if (auto existing = app.window(kSettingsLabel)) {
    (void)existing->show();
    (void)existing->set_focus();
    return;
  }
  shell::WindowDefinition definition;
  definition.label = kSettingsLabel;
  definition.url = "/";
  definition.title = "Lexorin Settings";
  definition.width = 800;
  definition.height = 600;
  auto created = app.create_window(definition);
  if (!created) return;
  (void)created->show();
  (void)created->set_focus();
}

runtime::Task<commands::CommandResult> hide_app(commands::Call call) {
  // Copied, not taken: a later hide_app and the replacement see the same application.
  const auto& previous = call.app.state<PreviousAppBundleId>();
  const auto bundle_id = previous.get();
  // Without a remembered application nothing is activated, even if a window id is stored, and the
  // command still succeeds with null.
  if (!bundle_id) co_return commands::Json(nullptr);
  auto activated = reactivate(*platform::make_bridge(), *bundle_id, previous.window.get());
  if (!activated) co_return std::unexpected(activated.error().display());
  co_return commands::Json(nullptr);
}

platform::CaptureResult<void> reactivate(platform::PlatformBridge& bridge, const std::string& bundle_id,
                                         std::optional<std::uint64_t> window) {
  // The test is for presence, not for value, so a window id of 0 would still take this path.
  if (window) return bridge.activate_window(*window, bundle_id);
  return bridge.activate_app_by_bundle_id(bundle_id);
}

runtime::Task<commands::CommandResult> set_keep_window(commands::Call call) {
  LEX_TRY_ARG(keep, shell::args::boolean(call.args, call.command, "keep"));
  call.app.state<KeepWindow>().value.store(keep);
  co_return commands::Json(nullptr);
}

runtime::Task<commands::CommandResult> set_shortcut_recording(commands::Call call) {
  LEX_TRY_ARG(recording, shell::args::boolean(call.args, call.command, "recording"));
  call.app.state<ShortcutRecording>().value.store(recording);
  co_return commands::Json(nullptr);
}

runtime::Task<commands::CommandResult> open_settings(commands::Call call) {
  open_settings_window(call.app);
  co_return commands::Json(nullptr);
}

}  // namespace lexorin::commands
