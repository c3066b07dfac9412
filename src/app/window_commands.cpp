/*
 * Answers window commands by reading or changing shared application state or by calling the
 * platform; success is a null JSON value.
 */
#include "app/window_commands.hpp"

#include "app/tray.hpp"
#include "commands/states.hpp"
#include "platform/platform_bridge.hpp"

namespace lexorin::commands {

runtime::Task<app::CommandResult> hide_app(app::Call call) {
  // Copied, not taken: a later hide_app and the replacement see the same application.
  const auto bundle_id = call.app.state<PreviousAppBundleId>().get();
  // With no application recorded there is nothing to bring to the front, and that counts as
  // success, not as an error.
  if (!bundle_id) co_return app::Json(nullptr);
  auto activated = platform::make_bridge()->activate_app_by_bundle_id(*bundle_id);
  if (!activated) co_return std::unexpected(activated.error().display());
  co_return app::Json(nullptr);
}

runtime::Task<app::CommandResult> set_keep_window(app::Call call) {
  LEX_TRY_ARG(keep, shell::args::boolean(call.args, call.command, "keep"));
  call.app.state<KeepWindow>().value.store(keep);
  co_return app::Json(nullptr);
}

runtime::Task<app::CommandResult> open_settings(app::Call call) {
  tray::open_settings_window(call.app);
  co_return app::Json(nullptr);
}

}  // namespace lexorin::commands
