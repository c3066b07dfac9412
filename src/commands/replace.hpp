// The replace road's native half: park the panel's result, and paste it once
// the panel has gone and the source application is in front again.
#pragma once

#include <chrono>
#include <string>

#include "commands/command.hpp"
#include "commands/states.hpp"
#include "platform/platform_bridge.hpp"

namespace lexorin::commands {

inline constexpr std::chrono::milliseconds kPasteDelay{200};

// Parks `text` when some panel opening has remembered a source application.
bool set_pending_if_source_known(PendingReplacement& pending, const PreviousAppBundleId& previous,
                                 std::string text);

// Command `replace_in_source` (`text`): answers null, whether or not the text was parked.
runtime::Task<commands::CommandResult> replace_in_source(commands::Call call);

// The paste thread's body: wait, put the text on the clipboard, press Command+V.
void paste_pending_replacement(const std::string& text);
// The same through a given bridge. No key is sent when the clipboard write failed
// (answers false); the key press's own result is ignored.
bool paste_with(platform::PlatformBridge& bridge, const std::string& text);

}  // namespace lexorin::commands
