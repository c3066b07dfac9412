// What the service's JSON bodies may hold before the JSON reader sees them:
// white space around the value but no byte-order mark, and bounded nesting.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "shell/json_nesting.hpp"

namespace lexorin::service {

using shell::kMaxJsonNesting;

// Why the text is refused, or nothing when it may go to the JSON reader.
std::optional<std::string> json_body_refusal(std::string_view text);

}  // namespace lexorin::service
