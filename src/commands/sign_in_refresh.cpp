// Token refresh as service calls and the refresh_token command use it.
#include "auth/refresh.hpp"
#include "commands/sign_in.hpp"

namespace lexorin::commands {

// Returns the refusal even after a successful refresh, because the refused request is not repeated
// here: the new token only helps a later call.
runtime::Task<std::expected<void, std::string>> maybe_silent_refresh(std::expected<void, std::string> outcome,
                                                                     auth::AuthState& state,
                                                                     auth::Provider provider,
                                                                     auth::Emitter emit) {
  // Success and other errors, such as "unauthenticated", pass straight through without a refresh.
  if (outcome || outcome.error() != "auth-required") co_return outcome;
  if (!state.get_refresh_token()) co_return outcome;
  if (auto refreshed = co_await state.silent_refresh(std::move(provider), std::move(emit)); !refreshed)
    auth::forget_refused_refresh_token(state, refreshed.error());
  co_return outcome;
}

runtime::Task<std::expected<void, std::string>> maybe_silent_refresh(std::expected<void, std::string> outcome,
                                                                     auth::AuthState& state,
                                                                     shell::AppHandle app) {
  auth::Provider provider = state.provider(app.runtime());
  auth::Emitter emit = auth::app_emitter(app);
  co_return co_await maybe_silent_refresh(std::move(outcome), state, std::move(provider), std::move(emit));
}

// Asks the provider directly instead of going through silent_refresh. The provider's error text is
// returned to the caller, and a refused refresh token is not forgotten here.
runtime::Task<shell::CommandResult> refresh_token_with(auth::AuthState& state, auth::Provider provider) {
  auto token = state.get_refresh_token();
  if (!token) co_return std::unexpected("no-refresh-token");
  auto pair = co_await auth::refresh_access_token(std::move(provider), *token);
  if (!pair) co_return std::unexpected(pair.error().text);
  // The keychain entry is obtained before the pair is applied, so an error here leaves the tokens
  // in the state as they were.
  auto entry = auth::refresh_token_entry();
  if (!entry) co_return std::unexpected("keyring error: " + entry.error().message);
  auth::apply_token_pair(state, *pair, *entry);
  co_return shell::Json(nullptr);
}

runtime::Task<shell::CommandResult> refresh_token(commands::Call call) {
  auto& state = call.app.state<auth::AuthState>();
  // Built before the call and moved in, so the inner task owns its provider while it is suspended.
  auth::Provider provider = state.provider(call.app.runtime());
  co_return co_await refresh_token_with(state, std::move(provider));
}

}  // namespace lexorin::commands
