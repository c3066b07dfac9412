// The capture, permission and cursor commands.
#pragma once

#include "commands/command.hpp"

namespace lexorin::commands {

// The context the shortcut left for the panel, taken out (null when none).
runtime::Task<commands::CommandResult> consume_pending_context(commands::Call call);
// A fresh capture on the blocking pool; the context, or "Task error: {}".
runtime::Task<commands::CommandResult> get_selected_text_context(commands::Call call);
// The reader's text, or the sample text when it finds none.
runtime::Task<commands::CommandResult> get_selected_text(commands::Call call);
runtime::Task<commands::CommandResult> check_accessibility_permission(commands::Call call);
runtime::Task<commands::CommandResult> request_accessibility_permission(commands::Call call);
runtime::Task<commands::CommandResult> get_cursor_position(commands::Call call);

inline constexpr const char* kSampleText =
    "The quick brown fox jumps over the lazy dog. This sample text demonstrates the Lexorin application. "
    "Select any text in any application and press Cmd+Shift+E to see AI-powered actions like "
    "summarization, translation, and grammar correction.";

}  // namespace lexorin::commands
