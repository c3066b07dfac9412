// Runs a script in a window's page and returns its value. For test programs
// that drive the real pages; the application itself never calls it.
#pragma once

#include <chrono>
#include <string>

#include "shell/window.hpp"

namespace lexorin::shell {

// `function_body` is the body of an async function; its awaited return value
// comes back as JSON (undefined as null). Must not be called on the main thread.
WindowResult<Json> evaluate_in_page(const Window& window, const std::string& function_body,
                                    std::chrono::milliseconds timeout = std::chrono::seconds(10));

}  // namespace lexorin::shell
