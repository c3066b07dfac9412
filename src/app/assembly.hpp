// What the application is assembled from: its plugins and its managed states,
// each added once, in their fixed order.
#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "auth/endpoints.hpp"
#include "shell/global_shortcut.hpp"

namespace lexorin::shell {
class Builder;
}  // namespace lexorin::shell

namespace lexorin::app {

// Adds the five plugins; every shortcut event goes to `on_shortcut`.
void add_plugins(shell::Builder& builder, shell::GlobalShortcutPlugin::Handler on_shortcut);

// Registers the ten states of start-up; the tray's Open item follows later in
// the setup step. Fails only when the streaming client cannot be built. Sign-in
// talks to the compiled-in endpoints unless a test program hands its own.
std::expected<void, std::string> manage_states(shell::Builder& builder,
                                               std::optional<auth::Endpoints> endpoints = std::nullopt);

}  // namespace lexorin::app
