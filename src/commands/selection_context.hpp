// What the shortcut captured: the selected text, whether it can be replaced,
// where it came from and how it was read.
#pragma once

#include <optional>
#include <string>

namespace lexorin::commands {

struct SelectionContext {
  std::string text;
  bool editable = false;
  std::optional<std::string> source_app;
  std::string capture_method;                // "accessibility" or "clipboard_fallback"
  std::optional<std::string> capture_error;  // "permission_denied", "timeout", "not_available", "empty"

  bool operator==(const SelectionContext&) const = default;
};

}  // namespace lexorin::commands
