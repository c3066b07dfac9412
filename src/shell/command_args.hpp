// Decoding of command arguments by kind, with the shell's argument error that
// names the key and the command.
#pragma once

#include <optional>
#include <string>

#include "shell/invoke.hpp"

namespace lexorin::shell::args {

// The key must be present and hold a JSON string.
std::expected<std::string, std::string> string(const Json& args, std::string_view command, const char* key);
// The key must be present and hold a JSON boolean.
std::expected<bool, std::string> boolean(const Json& args, std::string_view command, const char* key);
// The key must be present; its value is passed on unchanged (null included).
std::expected<Json, std::string> any(const Json& args, std::string_view command, const char* key);
// The key may be absent or null (both mean none); otherwise passed on unchanged.
std::optional<Json> optional(const Json& args, const char* key);

}  // namespace lexorin::shell::args
