#include "commands/replace.hpp"

#include <cstdio>
#include <thread>

namespace lexorin::commands {

bool set_pending_if_source_known(PendingReplacement& pending, const PreviousAppBundleId& previous,
                                 std::string text) {
  // The two locks are taken one after the other, never together.
  if (!previous.get().has_value()) return false;
  pending.set(std::move(text));
  return true;
}

runtime::Task<commands::CommandResult> replace_in_source(commands::Call call) {
  LEX_TRY_ARG(text, shell::args::string(call.args, call.command, "text"));
  set_pending_if_source_known(call.app.state<PendingReplacement>(), call.app.state<PreviousAppBundleId>(),
                              std::move(text));
  co_return commands::Json(nullptr);
}

bool paste_with(platform::PlatformBridge& bridge, const std::string& text) {
  // Without the write the clipboard still holds something else: pasting it would
  // put unrelated text in place of the user's selection.
  if (auto written = bridge.write_to_clipboard(text); !written) {
    std::fprintf(stderr, "[replace] clipboard write failed, nothing pasted: %s\n",
                 written.error().display().c_str());
    return false;
  }
  (void)bridge.send_key_event(platform::kKeyV, platform::kFlagCommand);
  return true;
}

void paste_pending_replacement(const std::string& text) {
  // The only ordering between the source application's re-activation and the key press.
  std::this_thread::sleep_for(kPasteDelay);
  paste_with(*platform::make_bridge(), text);
}

}  // namespace lexorin::commands
