// The application's managed states, registered once, in their fixed order.
#pragma once

#include <expected>
#include <memory>
#include <string>

#include "auth/auth_state.hpp"
#include "shell/app.hpp"

namespace lexorin::app {

// Registers the ten states of start-up; the tray's Open item follows later in
// the setup step. Fails only when the streaming client cannot be built.
std::expected<void, std::string> manage_states(shell::Builder& builder,
                                               std::shared_ptr<auth::AuthState> auth);

}  // namespace lexorin::app
