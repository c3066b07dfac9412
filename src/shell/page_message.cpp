/*
 * Turns a page's JSON text into a command name and an arguments object, checking from the outside
 * in and returning an error text at the first mismatch.
 */
#include "shell/page_message.hpp"

#include "shell/json_nesting.hpp"

namespace lexorin::shell {

std::expected<PageMessage, std::string> decode_page_message(std::string_view text) {
  using json = nlohmann::ordered_json;
  if (json_nested_too_deep(text))
    return std::unexpected("invalid message: nested more than " + std::to_string(kMaxJsonNesting) +
                           " levels deep");
  // The false turns parse exceptions off; bad text yields a discarded value instead.
  json message = json::parse(text, nullptr, false);
  if (message.is_discarded()) return std::unexpected("invalid message: not a JSON text");
  if (!message.is_object()) return std::unexpected("invalid message: expected an object");
  auto cmd = message.find("cmd");
  if (cmd == message.end() || !cmd->is_string() || cmd->get_ref<const std::string&>().empty())
    return std::unexpected("invalid message: `cmd` must be a non-empty string");
  // A message without `args` keeps this empty object, while `"args": null` is present and not an
  // object, so it is rejected.
  PageMessage decoded{cmd->get<std::string>(), json::object()};
  if (auto it = message.find("args"); it != message.end()) {
    if (!it->is_object()) return std::unexpected("invalid message: `args` must be an object");
    decoded.args = std::move(*it);
  }
  return decoded;
}

}  // namespace lexorin::shell
