// A page's message to the core and the command argument decoders behind it.
#include "fuzz_input.hpp"
#include "shell/command_args.hpp"
#include "shell/page_message.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lexorin;
  auto message = shell::decode_page_message(fuzz::text_of(data, size));
  if (!message) return 0;
  fuzz::require(!message->command.empty() && message->args.is_object(), "a decoded message has a command");
  // Every argument through every decoder: each answers with a value or its error.
  for (auto it = message->args.begin(); it != message->args.end(); ++it) {
    const std::string key = it.key();
    const auto text = shell::args::string(message->args, message->command, key.c_str());
    fuzz::require(text.has_value() == it->is_string(), "string() takes exactly strings");
    const auto flag = shell::args::boolean(message->args, message->command, key.c_str());
    fuzz::require(flag.has_value() == it->is_boolean(), "boolean() takes exactly booleans");
    fuzz::require(shell::args::any(message->args, message->command, key.c_str()).has_value(),
                  "any() takes every present value");
    (void)shell::args::optional(message->args, key.c_str());
  }
  fuzz::require(!shell::args::string(message->args, message->command, "\x01missing").has_value(),
                "a missing key is an error");
  return 0;
}
