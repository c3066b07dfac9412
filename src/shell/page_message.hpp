// A page's message to the core, decoded from its JSON text: the command name and
// its arguments. Pure, so that it can be tested and fuzzed without a web view.
#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace lexorin::shell {

struct PageMessage {
  std::string command;
  nlohmann::ordered_json args;  // always an object, members in the page's order
};

// The error is the text the page's call is rejected with.
std::expected<PageMessage, std::string> decode_page_message(std::string_view text);

}  // namespace lexorin::shell
