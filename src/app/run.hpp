#pragma once

#include <functional>
#include <optional>

#include "auth/endpoints.hpp"
#include "shell/context.hpp"

namespace lexorin::shell {
class AppHandle;
}  // namespace lexorin::shell

namespace lexorin::app {

// Assembles the application and runs it; returns only when it ends.
void run();
// The same, calling `on_started` on the main thread once the setup step has
// succeeded, and signing in at `endpoints` when given. Only test programs that
// drive the running application pass these.
void run(std::function<void(const shell::AppHandle&)> on_started,
         std::optional<auth::Endpoints> endpoints = std::nullopt);

// Builds the application's configuration from the embedded asset table.
shell::Context build_context(shell::AssetTable assets);

}  // namespace lexorin::app
