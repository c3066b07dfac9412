#include "commands/replace.hpp"

#include <thread>

namespace lexorin::commands {

bool set_pending_if_source_known(PendingReplacement& pending, const PreviousAppBundleId& previous,
                                 std::string text) {
  // The two locks are taken one after the other, never together.
  if (!previous.get().has_value()) return false;
  pending.set(std::move(text));
  return true;
}

runtime::Task<app::CommandResult> replace_in_source(app::Call call) {
  LEX_TRY_ARG(text, shell::args::string(call.args, call.command, "text"));
  set_pending_if_source_known(call.app.state<PendingReplacement>(), call.app.state<PreviousAppBundleId>(),
                              std::move(text));
  co_return app::Json(nullptr);
}

void paste_with(platform::PlatformBridge& bridge, const std::string& text) {
  // The key press follows also when the write failed: the order is all the paste relies on.
  (void)bridge.write_to_clipboard(text);
  (void)bridge.send_key_event(platform::kKeyV, platform::kFlagCommand);
}

void paste_pending_replacement(std::string text) {
  // The only ordering between the source application's re-activation and the key press.
  std::this_thread::sleep_for(kPasteDelay);
  paste_with(*platform::make_bridge(), text);
}

}  // namespace lexorin::commands
