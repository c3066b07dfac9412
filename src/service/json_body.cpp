/*
 * Checks raw text cheaply before parsing and returns the first reason found.
 */
#include "service/json_body.hpp"

#include "shell/json_nesting.hpp"

namespace lexorin::service {

std::optional<std::string> json_body_refusal(std::string_view text) {
  // Only a mark at the very start counts; empty text passes.
  if (text.starts_with("\xEF\xBB\xBF")) return "a byte-order mark before the value";
  if (shell::json_nested_too_deep(text))
    return "nesting deeper than " + std::to_string(kMaxJsonNesting) + " levels";
  return std::nullopt;
}

}  // namespace lexorin::service
