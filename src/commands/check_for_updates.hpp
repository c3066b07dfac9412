// The update check: asks the feed under `api_host` for a newer version and
// installs it in the same call. True when installed, false when there is none.
#pragma once

#include <string>

#include "commands/command.hpp"
#include "shell/update/updater.hpp"

namespace lexorin::commands {

// The body with its collaborators given, so that tests run it without a shell.
runtime::Task<shell::CommandResult> check_for_updates_with(shell::UpdaterBuilder builder,
                                                           std::string api_host);

runtime::Task<shell::CommandResult> check_for_updates(commands::Call call);

}  // namespace lexorin::commands
