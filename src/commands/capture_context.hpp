// Combining the accessibility capture with the selected-text reader into a
// SelectionContext, and classifying the reader's failures.
#pragma once

#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "commands/selection_context.hpp"
#include "platform/ax_selection.hpp"

namespace lexorin::commands {

inline constexpr const char* kMethodAccessibility = "accessibility";
inline constexpr const char* kMethodClipboardFallback = "clipboard_fallback";

// A text, or the display text of the reader's error.
using FallbackResult = std::expected<std::string, std::string>;
using FallbackReader = std::function<FallbackResult()>;

// True when nothing is left after removing leading and trailing Unicode White_Space.
bool is_blank(std::string_view text);

// "permission_denied", "timeout" or "not_available", after full Unicode lower-casing.
std::string classify_capture_error(std::string_view message);

// dravik::get_selected_text with its error turned into its display text.
FallbackResult selected_text_fallback();

// The context of one capture; runs `fallback` (blocking) when accessibility gave no text.
SelectionContext build_selection_context_inner(
    const platform::CaptureResult<platform::ax_selection::Selection>& accessibility,
    const FallbackReader& fallback);
SelectionContext build_selection_context_inner(
    const platform::CaptureResult<platform::ax_selection::Selection>& accessibility);

}  // namespace lexorin::commands
