/*
 * Scans a JSON text once, tracking strings and escapes, and stops at the first bracket that
 * exceeds the nesting limit.
 */
#include "shell/json_nesting.hpp"

namespace lexorin::shell {

bool json_nested_too_deep(std::string_view text) {
  std::size_t depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (const char c : text) {
    if (in_string) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      // With a limit of 128, the 129th bracket open at once ends the scan.
      if (++depth > kMaxJsonNesting) return true;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return false;
}

}  // namespace lexorin::shell
