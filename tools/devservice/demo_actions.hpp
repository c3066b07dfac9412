// The demo's actions: upper case, title case, reverse words, streamed word by word.
#pragma once

#include <string>

#include "service_api.hpp"

namespace lexorin::devservice {

std::string demo_action_list();

// The answer to a run of `action` with the request body `body`.
Reply demo_stream(const std::string& action, const std::string& body);

}  // namespace lexorin::devservice
