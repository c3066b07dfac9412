// Whether and as whom the user is signed in, and the sign-out.
#include <nlohmann/json.hpp>

#include "auth/http.hpp"
#include "commands/sign_in.hpp"

namespace lexorin::commands {

shell::Json AuthStatus::to_json() const {
  return shell::Json{{"logged_in", logged_in}, {"email", email ? shell::Json(*email) : shell::Json(nullptr)}};
}

// A held token is tested by asking the userinfo endpoint. A failed request or a refusing status
// reports signed out, so being offline does too, but the tokens in the state are left alone.
runtime::Task<shell::CommandResult> get_auth_status_with(auth::AuthState& state, auth::Provider provider) {
  auto token = state.get_token();
  if (!token) co_return AuthStatus{}.to_json();
  auth::HttpRequest request{
      .method = "GET",
      .url = provider.endpoints.userinfo_endpoint(),
      .headers = {{"Authorization", "Bearer " + *token}},
  };
  auto response = co_await auth::http_send(provider.blocking, std::move(request));
  if (!response || !response->ok()) co_return AuthStatus{}.to_json();
  // A body that broke off or is not JSON counts as null: still signed in, no address.
  const auto body =
      response->body_error ? nlohmann::json(nullptr) : nlohmann::json::parse(response->body, nullptr, false);
  std::optional<std::string> email;
  // The order matters: a const JSON value may be indexed only by a key it has. For {"email": 5}
  // the user is signed in with a null address.
  if (body.is_object() && body.contains("email") && body["email"].is_string())
    email = body["email"].get<std::string>();
  co_return AuthStatus{true, email}.to_json();
}

runtime::Task<shell::CommandResult> get_auth_status(commands::Call call) {
  auto& state = call.app.state<auth::AuthState>();
  auth::Provider provider = state.provider(call.app.runtime());
  co_return co_await get_auth_status_with(state, std::move(provider));
}

// If the keychain entry cannot be obtained, the tokens in memory are cleared all the same, so the
// sign-out still takes effect in the running application.
shell::CommandResult logout_with(auth::AuthState& state) {
  if (auto entry = auth::refresh_token_entry()) {
    auth::apply_logout(state, *entry);
  } else {
    state.clear_token();
    state.clear_refresh_token();
  }
  return shell::Json(nullptr);
}

runtime::Task<shell::CommandResult> logout(commands::Call call) {
  co_return logout_with(call.app.state<auth::AuthState>());
}

}  // namespace lexorin::commands
