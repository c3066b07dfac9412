// The service commands: the action list with its sign-in recovery, the
// feature flags and the analytics post. Each body has a variant that takes
// its collaborators, so that tests run it without a shell.
#pragma once

#include <chrono>
#include <expected>
#include <functional>
#include <optional>
#include <string>

#include "auth/auth_state.hpp"
#include "commands/command.hpp"
#include "service/service_client.hpp"

namespace lexorin::commands {

// What a service call needs besides `AuthState`.
struct ServiceDeps {
  std::function<std::string()> api_host;  // read at the time of the call
  auth::Provider provider;                // the silent refresh's identity provider and blocking pool
  auth::Emitter emit;                     // the silent refresh's events
};

ServiceDeps service_deps(const shell::AppHandle& app);

inline constexpr std::chrono::milliseconds kStartupWait{500};

// After a refused answer: refresh (waiting up to 500 ms for the start-up
// restore when no refresh token is held). Nothing on success; otherwise
// "unauthenticated" or "auth-required".
runtime::Task<std::expected<void, std::string>> check_auth_for_401(auth::AuthState& state,
                                                                   const ServiceDeps& deps);

// The commands' results from a service answer: the action list, and the flags object.
shell::CommandResult action_list_answer(const service::Answer& answer);
shell::CommandResult flags_answer(const service::Answer& answer);

runtime::Task<shell::CommandResult> get_actions_with(auth::AuthState& state, ServiceDeps deps);
runtime::Task<shell::CommandResult> get_feature_flags_with(auth::AuthState& state, ServiceDeps deps);

// Posts one event in the background; the returned task is the post itself
// (the command starts it and does not wait).
runtime::Task<void> post_analytics_event(asio::any_io_executor blocking, std::string api_host,
                                         std::optional<std::string> token, std::string event,
                                         std::optional<nlohmann::json> data);

// Command bodies.
runtime::Task<shell::CommandResult> get_actions(commands::Call call);
runtime::Task<shell::CommandResult> get_feature_flags(commands::Call call);
runtime::Task<shell::CommandResult> track_analytics_event(commands::Call call);

}  // namespace lexorin::commands
