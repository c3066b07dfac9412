/*
 * Turns service answers into command results and sends analytics events. Each fetch runs blocking
 * HTTP work on a pool, checks the answer's head for an authentication refusal, and only then reads
 * the body. The action list answers a refusal with a refresh and a second request, while the flags
 * are requested once. Both read the access token from the shared AuthState just before use,
 * because a refresh in between may replace it. The analytics post runs as a spawned task, so its
 * outcome does not reach the caller.
 */
#include "commands/service_calls.hpp"

#include "commands/action_info.hpp"
#include "commands/analytics.hpp"
#include "commands/json_text.hpp"
#include "commands/sign_in.hpp"
#include "runtime/runtime.hpp"
#include "service/json_body.hpp"
#include "service/service_client.hpp"
#include "settings/settings.hpp"

namespace lexorin::commands {

using service::Answer;
using service::build_api_client;
using service::check_auth_response;
using service::is_success;
using service::json_body_refusal;
using service::kAuthRequired;
using service::kUnauthenticated;
using service::service_url;

namespace {

using shell::CommandResult;

// Bounds the whole exchange, so a silent host holds a pool thread for about five seconds and no
// longer.
constexpr long kAnalyticsTimeoutMs = 5'000;

// deps, client and url are references held across the suspension: the caller must keep them alive
// in its own frame and await the task there, as both callers do.
runtime::Task<std::expected<Answer, std::string>> fetch_on_pool(const ServiceDeps& deps,
                                                                const http::Client& client,
                                                                const std::string& url,
                                                                std::optional<std::string> token) {
  // Only references are captured: the token lives in this frame while it waits.
  co_return co_await runtime::run_on(deps.provider.blocking,
                                     [&client, &url, &token] { return service::fetch(client, url, token); });
}

}  // namespace

// The status is judged before the body, so an error answer whose body also broke off reports its
// status, not a parse failure.
CommandResult action_list_answer(const Answer& answer) {
  if (!is_success(answer.head.status))
    return std::unexpected("API returned status " + http::status_text(answer.head.status));
  // The body is an expected of its own: the head can arrive intact while reading the rest fails,
  // and that failure is reported under the same prefix as bad JSON.
  if (!answer.body) return std::unexpected("Failed to parse actions response: " + answer.body.error());
  auto list = read_action_list(*answer.body);
  if (!list) return std::unexpected("Failed to parse actions response: " + list.error());
  return actions_to_json(*list);
}

CommandResult flags_answer(const Answer& answer) {
  if (!is_success(answer.head.status))
    return std::unexpected("API returned status " + http::status_text(answer.head.status));
  constexpr const char* kPrefix = "Failed to parse feature flags response: ";
  if (!answer.body) return std::unexpected(kPrefix + answer.body.error());
  // Runs on the raw text, before the parser sees it; a returned text is the reason for refusing
  // the body.
  if (auto refusal = json_body_refusal(*answer.body)) return std::unexpected(kPrefix + *refusal);
  nlohmann::json flags;
  try {
    // The DOM keeps the later of two equal names.
    flags = nlohmann::json::parse(*answer.body);
  } catch (const nlohmann::json::exception& error) {
    return std::unexpected(kPrefix + json_error_text(error));
  }
  // Valid JSON of another kind is refused too: the body [1] ends in "the answer is array, expected
  // an object".
  if (!flags.is_object())
    return std::unexpected(std::string(kPrefix) + "the answer is " +
                           (flags.is_null() ? "null" : flags.type_name()) + ", expected an object");
  return flags;
}

// The host closure holds its own copy of the handle and loads the settings at each call, so a
// changed api_host applies from the next request without rebuilding anything.
ServiceDeps service_deps(const shell::AppHandle& app) {
  auto& state = app.state<auth::AuthState>();
  return ServiceDeps{[app] { return settings::load_settings(app).api_host; }, state.provider(app.runtime()),
                     auth::app_emitter(app)};
}

// Both parameters are references used after suspensions, so they must outlive the task. Success
// means only that the refresh went through; the caller has to fetch the new token from the state
// and repeat its request.
runtime::Task<std::expected<void, std::string>> check_auth_for_401(auth::AuthState& state,
                                                                   const ServiceDeps& deps) {
  if (!state.get_refresh_token()) {
    // The start-up restore may still be reading the keychain: give it a moment.
    (void)co_await state.wait_for_startup(kStartupWait);
    // The wait's own result is ignored, since only the presence of a token counts: one restored
    // after 200 ms leads on to the refresh, none after the full wait ends in "unauthenticated".
    if (!state.get_refresh_token()) co_return std::unexpected(std::string(kUnauthenticated));
  }
  auto refreshed = co_await state.silent_refresh(deps.provider, deps.emit);
  if (!refreshed) {
    // The refresh error goes only to this helper; the caller sees the fixed "auth-required" text
    // whatever the cause was.
    auth::forget_refused_refresh_token(state, refreshed.error());
    co_return std::unexpected(std::string(kAuthRequired));
  }
  co_return std::expected<void, std::string>{};
}

// deps is taken by value so that it lives in this frame through every suspension, while state is a
// reference and must outlive the task. At most two requests are sent.
runtime::Task<CommandResult> get_actions_with(auth::AuthState& state, ServiceDeps deps) {
  const std::string url = service_url(deps.api_host(), "/v1/actions");
  auto client = build_api_client();
  if (!client) co_return std::unexpected(client.error());

  auto token = state.get_token();
  auto first = co_await fetch_on_pool(deps, *client, url, std::move(token));
  if (!first) co_return std::unexpected("Failed to fetch actions: " + first.error());
  // Any refusal, also a 302 elsewhere, is set aside in favour of the recovery.
  if (check_auth_response(first->head)) co_return action_list_answer(*first);

  auto recovered = co_await check_auth_for_401(state, deps);
  if (!recovered) co_return std::unexpected(recovered.error());

  // Read again, not reused: the first token was refused and has been moved into the first request.
  auto fresh_token = state.get_token();
  auto retry = co_await fetch_on_pool(deps, *client, url, std::move(fresh_token));
  if (!retry) co_return std::unexpected("Failed to fetch actions: " + retry.error());
  auto verdict = check_auth_response(retry->head);
  // A second refusal may start one more refresh, but the verdict comes back unchanged, so the
  // command fails without a third request. A token gained here serves the next call.
  auto screened = co_await maybe_silent_refresh(std::move(verdict), state, deps.provider, deps.emit);
  if (!screened) co_return std::unexpected(screened.error());
  co_return action_list_answer(*retry);
}

// Unlike the action list, a refusal is not followed by a second request: even when the refresh
// succeeds, this call returns the refusal and a later call uses the new token.
runtime::Task<CommandResult> get_feature_flags_with(auth::AuthState& state, ServiceDeps deps) {
  auto token = state.get_token();
  const std::string url = service_url(deps.api_host(), "/v1/flags");
  auto client = build_api_client();
  if (!client) co_return std::unexpected(client.error());

  auto answer = co_await fetch_on_pool(deps, *client, url, std::move(token));
  if (!answer) co_return std::unexpected("Failed to fetch feature flags: " + answer.error());
  auto verdict = check_auth_response(answer->head);
  auto screened = co_await maybe_silent_refresh(std::move(verdict), state, deps.provider, deps.emit);
  if (!screened) co_return std::unexpected(screened.error());
  co_return flags_answer(*answer);
}

runtime::Task<void> post_analytics_event(asio::any_io_executor blocking, std::string api_host,
                                         std::optional<std::string> token, std::string event,
                                         std::optional<nlohmann::json> data) {
  // The captured references point to the parameters in this coroutine's frame, which stays
  // suspended until the pool work has returned. That is why the parameters are taken by value.
  co_await runtime::run_on(blocking, [&] {
    // No redirect is followed, like every other call: one could lead the token to plain http.
    auto client = http::Client::build({.follow_redirects = false, .total_timeout_ms = kAnalyticsTimeoutMs});
    if (!client) return;
    http::Request request{.method = "POST",
                          .url = service_url(api_host, "/v1/analytics/track"),
                          .headers = {{"Content-Type", "application/json"}},
                          .body = analytics_body(event, std::move(data))};
    service::add_bearer(request, token);
    // The answer's head is all we wait for; its body and any failure are dropped.
    (void)client->perform(
        request, [](const http::Head&) { return http::Flow::kStop; },
        [](std::string_view) { return http::Flow::kStop; });
  });
}

runtime::Task<CommandResult> get_actions(commands::Call call) {
  ServiceDeps deps = service_deps(call.app);
  co_return co_await get_actions_with(call.app.state<auth::AuthState>(), std::move(deps));
}

runtime::Task<CommandResult> get_feature_flags(commands::Call call) {
  ServiceDeps deps = service_deps(call.app);
  co_return co_await get_feature_flags_with(call.app.state<auth::AuthState>(), std::move(deps));
}

// Token and host are read here, before the spawn, so the event carries the values in force at the
// time of the call and the task needs neither the call nor the state. The null answer says that
// the post was started, not that it arrived.
runtime::Task<CommandResult> track_analytics_event(commands::Call call) {
  LEX_TRY_ARG(event, shell::args::string(call.args, call.command, "event"));
  auto data = shell::args::optional(call.args, "data");
  auto token = call.app.state<auth::AuthState>().get_token();
  auto api_host = settings::load_settings(call.app).api_host;
  auto& runtime = call.app.runtime();
  runtime.spawn(post_analytics_event(runtime.blocking_pool().get_executor(), std::move(api_host),
                                     std::move(token), std::move(event), std::move(data)));
  co_return shell::Json(nullptr);
}

}  // namespace lexorin::commands
