#pragma once

#include "shell/app.hpp"

namespace lexorin::app {

// Assembles the application and runs it; returns only when it ends.
void run();

// Builds the application's configuration from the embedded asset table.
shell::Context build_context(shell::AssetTable assets);

}  // namespace lexorin::app
