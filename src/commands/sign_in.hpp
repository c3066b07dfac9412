// The sign-in commands and the token operations that service calls share.
#pragma once

#include <expected>
#include <optional>
#include <string>

#include "auth/auth_state.hpp"
#include "auth/login.hpp"
#include "commands/command.hpp"

namespace lexorin::commands {

// The answer of `get_auth_status`; written as JSON in field order, `email`
// always present (null when unknown).
struct AuthStatus {
  bool logged_in = false;
  std::optional<std::string> email;
  shell::Json to_json() const;
};

// Keeps a fresh sign-in's tokens: memory, then the keychain item when a
// refresh token came. A failed keychain write is only logged.
void apply_login_tokens(auth::AuthState& state, std::string access_token,
                        std::optional<std::string> refresh_token, const auth::KeyringEntry& entry);

// Passes a service call's authentication outcome through; on exactly
// "auth-required" with a refresh token stored, runs a silent refresh first
// (and forgets the refresh token when the provider refused it). Returns `outcome` unchanged.
runtime::Task<std::expected<void, std::string>> maybe_silent_refresh(std::expected<void, std::string> outcome,
                                                                     auth::AuthState& state,
                                                                     shell::AppHandle app);
runtime::Task<std::expected<void, std::string>> maybe_silent_refresh(std::expected<void, std::string> outcome,
                                                                     auth::AuthState& state,
                                                                     auth::Provider provider,
                                                                     auth::Emitter emit);

// What a sign-in needs besides `AuthState`: the provider, the browser opener
// and the event emitter. The command body fills it from the application.
struct LoginDeps {
  auth::Provider provider;
  auth::Opener opener;
  auth::Emitter emit;
};
runtime::Task<shell::CommandResult> login_with(auth::AuthState& state, LoginDeps deps);

// Command bodies.
runtime::Task<shell::CommandResult> login(commands::Call call);
runtime::Task<shell::CommandResult> refresh_token(commands::Call call);
runtime::Task<shell::CommandResult> get_auth_status(commands::Call call);
runtime::Task<shell::CommandResult> logout(commands::Call call);

// The bodies above without a shell, for tests.
runtime::Task<shell::CommandResult> refresh_token_with(auth::AuthState& state, auth::Provider provider);
runtime::Task<shell::CommandResult> get_auth_status_with(auth::AuthState& state, auth::Provider provider);
shell::CommandResult logout_with(auth::AuthState& state);

}  // namespace lexorin::commands
