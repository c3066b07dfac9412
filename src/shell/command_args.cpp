/*
 * Decodes single values out of a command's JSON arguments. Each decoder goes through one lookup,
 * so arguments that are not an object behave like an object without the key, and failures come
 * back as error texts, not exceptions. Successful results are copies that do not depend on the
 * arguments' lifetime.
 */
#include "shell/command_args.hpp"

namespace lexorin::shell::args {

namespace {

std::string missing(std::string_view command, const char* key) {
  return argument_error(command, key,
                        "command " + std::string(command) + " missing required key " + std::string(key));
}

// The pointer refers into `args` and must not outlive it. A key holding JSON null still gives a
// non-null pointer; only a missing key gives nullptr.
const Json* find(const Json& args, const char* key) {
  if (!args.is_object()) return nullptr;
  auto it = args.find(key);
  return it == args.end() ? nullptr : &*it;
}

}  // namespace

std::expected<std::string, std::string> string(const Json& args, std::string_view command, const char* key) {
  const Json* value = find(args, key);
  if (value == nullptr) return std::unexpected(missing(command, key));
  // Checked first because `get` throws on a value of another type.
  if (!value->is_string())
    return std::unexpected(argument_error(command, key, "invalid type: expected a string"));
  return value->get<std::string>();
}

std::expected<bool, std::string> boolean(const Json& args, std::string_view command, const char* key) {
  const Json* value = find(args, key);
  if (value == nullptr) return std::unexpected(missing(command, key));
  if (!value->is_boolean())
    return std::unexpected(argument_error(command, key, "invalid type: expected a boolean"));
  return value->get<bool>();
}

std::expected<Json, std::string> any(const Json& args, std::string_view command, const char* key) {
  const Json* value = find(args, key);
  if (value == nullptr) return std::unexpected(missing(command, key));
  return *value;
}

std::optional<Json> optional(const Json& args, const char* key) {
  const Json* value = find(args, key);
  // Two separate cases: nullptr means no such key, `is_null` a key written as null.
  if (value == nullptr || value->is_null()) return std::nullopt;
  return *value;
}

}  // namespace lexorin::shell::args
