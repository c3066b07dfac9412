/*
 * Scans raw JSON text for a leading byte-order mark or too deep nesting, without parsing it.
 */
#include "commands/json_body.hpp"

namespace lexorin::commands {

std::optional<std::string> json_body_refusal(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) return "a byte-order mark before the value";
  std::size_t depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (const char c : text) {
    if (in_string) {
      // The character after a backslash is skipped, so \" does not end the string.
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxJsonNesting)
        return "nesting deeper than " + std::to_string(kMaxJsonNesting) + " levels";
    } else if ((c == ']' || c == '}') && depth > 0) {
      // An unmatched closer must not wrap the unsigned depth.
      --depth;
    }
  }
  return std::nullopt;
}

}  // namespace lexorin::commands
