// One browser sign-in attempt, from the authorize URL to the token pair.
#include "auth/login.hpp"

#include <asio/experimental/as_tuple.hpp>
#include <nlohmann/json.hpp>

#include "auth/callback_listener.hpp"
#include "auth/http.hpp"
#include "auth/token_response.hpp"
#include "runtime/strand.hpp"

namespace lexorin::auth {

using asio::ip::tcp;

// Takes `data` by value so the bytes live in this coroutine's frame while the write is suspended;
// `connection` is only a reference, so the caller keeps the socket alive until this completes.
runtime::Task<void> write_and_shut(tcp::socket& connection, std::string data) {
  // async_write continues partial writes and stops at an error or a zero-byte write.
  co_await asio::async_write(connection, asio::buffer(data),
                             asio::experimental::as_tuple(asio::use_awaitable));
  // as_tuple hands a write error back as a value instead of throwing, so the shutdown runs after a
  // failed write too. Its own error lands in `ignored` through the non-throwing overload.
  asio::error_code ignored;
  connection.shutdown(tcp::socket::shutdown_send, ignored);
}

// Splits each failure into two texts: a short one for the browser page and a detailed one for the
// caller, so transport errors and response bodies stay off the page. A 400 answer with body `x`
// gives the page "Token exchange returned an error" and the result "Token exchange error: x".
Exchange judge_exchange(const std::expected<HttpResponse, std::string>& response) {
  if (!response)
    return {"Token exchange request failed", std::unexpected("Token exchange failed: " + response.error())};
  auto judged = judge_token_response(response->status, response->body, response->body_error);
  if (judged) return {"", std::move(*judged)};
  const TokenResponseFault& fault = judged.error();
  switch (fault.kind) {
    case TokenResponseFault::Kind::kStatus:
      return {"Token exchange returned an error", std::unexpected("Token exchange error: " + fault.detail)};
    case TokenResponseFault::Kind::kBodyCut:
      return {"Failed to parse token response",
              std::unexpected("Failed to parse token response: " + fault.detail)};
    case TokenResponseFault::Kind::kNotJson:
      return {"Failed to parse token response",
              std::unexpected("Failed to parse token response: response body is not JSON: " + fault.detail)};
    case TokenResponseFault::Kind::kNoAccessToken:
      // Leaves the switch for the return below it, which also gives the function a return value
      // after the last case.
      break;
  }
  return {"No access token in response", std::unexpected("No access_token in response")};
}

runtime::Task<void> send_error_page(tcp::socket& connection, std::string_view message) {
  std::string page = error_page_response(message);
  co_await write_and_shut(connection, std::move(page));
}

std::string exchange_request_body(const Endpoints& endpoints, const std::string& code,
                                  const std::string& verifier) {
  // ordered_json keeps the members in insertion order, where plain json would sort them by name.
  nlohmann::ordered_json body;
  body["client_id"] = endpoints.client_id;
  body["code"] = code;
  body["code_verifier"] = verifier;
  body["grant_type"] = "authorization_code";
  body["redirect_uri"] = endpoints.redirect_uri();
  // The indent of -1 gives compact output. The replace handler turns invalid UTF-8 in a value into
  // U+FFFD, where the default handler would throw.
  return body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Passes no `listener_closed`, so it stays null and nobody is told when the listener closes.
runtime::Task<LoginResult> perform_login(CancelReceiver cancel, Provider provider) {
  Opener opener = system_opener();
  co_return co_await perform_login_with_open(std::move(cancel), std::move(opener), std::move(provider));
}

namespace {

// Reports the listener closed exactly once: explicitly, or at the latest when
// the attempt ends (it is declared before the listener, so it outlives it).
struct ClosedSignal {
  ListenerClosed closed;
  // Resetting the pointer makes a second call do nothing, so the explicit call and the destructor
  // can both run. A null `closed` is skipped as well.
  void fire() {
    if (closed) closed->send(true);
    closed.reset();
  }
  ~ClosedSignal() { fire(); }
};

// Turns the callback into the token pair through the code exchange, and answers the browser.
runtime::Task<LoginResult> redeem(tcp::socket& connection, const CallbackParams& params,
                                  const Provider& provider, const Pkce& pkce) {
  // The error is looked at before the code, so a callback carrying both counts as a failed login.
  // The provider's error text goes to the caller only; the browser gets a fixed page.
  if (params.error) {
    std::string page = provider_error_response();
    co_await write_and_shut(connection, std::move(page));
    co_return std::unexpected("Login failed: " + *params.error + " — " +
                              params.error_description.value_or(""));
  }
  if (!params.code) {
    co_await send_error_page(connection, "No authorization code received");
    co_return std::unexpected("No code in callback");
  }

  // The verifier sent here has to belong to the challenge in the authorize URL, which is why
  // `pkce` is handed down from the same attempt.
  HttpRequest request{
      .method = "POST",
      .url = provider.endpoints.token_endpoint(),
      .headers = {{"Content-Type", "application/json"}},
      .body = exchange_request_body(provider.endpoints, *params.code, pkce.verifier),
      .timeout = kExchangeLimit,
  };
  auto response = co_await http_send(provider.blocking, std::move(request));
  auto exchange = judge_exchange(response);
  if (!exchange.result) {
    co_await send_error_page(connection, exchange.page);
    co_return std::unexpected(exchange.result.error());
  }
  // The browser is answered only after the exchange has succeeded, so the tab is not sent to the
  // confirmation page for a login that then fails.
  std::string success = success_response(provider.endpoints);
  co_await write_and_shut(connection, std::move(success));
  // Reached even if the browser has already gone, because write_and_shut ignores write errors; the
  // tokens are still returned.
  co_return std::move(*exchange.result);
}

runtime::Task<LoginResult> attempt(CancelReceiver cancel, Opener opener, Provider provider,
                                   ListenerClosed listener_closed) {
  // Covers the early returns below: on a cancel, a failed bind or a browser that did not open, its
  // destructor sends the signal after the later locals are gone.
  ClosedSignal closed_signal{std::move(listener_closed)};
  // The challenge goes out in the URL while the verifier stays in this frame until redeem needs
  // it. `state` is both put in the URL and given to the wait for the callback.
  const Pkce pkce = generate_pkce();
  const std::string state = generate_state();
  const DeviceInfo device = device_info();
  const std::string url = authorize_url(provider.endpoints, state, pkce.challenge, device);

  // Stops an attempt that is already cancelled before it takes the port or opens a browser tab.
  // Later cancels are left to the wait, which receives `cancel`.
  if (cancel.has_changed()) co_return std::unexpected(kLoginCancelled);

  auto executor = co_await asio::this_coro::executor;
  // The listener has to be open before the browser starts, otherwise a quick redirect could find
  // nothing on the port.
  auto listener = open_listener(executor);
  if (!listener) co_return std::unexpected(listener.error());

  if (auto opened = opener(url); !opened)
    co_return std::unexpected("Failed to open browser: " + opened.error());

  auto callback = co_await wait_for_callback(std::move(*listener), cancel, state);
  // Fired before redeem, whose exchange may take up to kExchangeLimit, so a newer attempt need not
  // wait that long for the port.
  closed_signal.fire();  // the listener is closed on every path of the wait
  if (!callback) co_return std::unexpected(callback.error());
  // redeem takes the socket and the parameters by reference; `callback` lives in this frame and
  // outlasts the awaited call.
  co_return co_await redeem(callback->connection, callback->params, provider, pkce);
}

}  // namespace

// The attempt's waits are parallel groups: they run on a strand of their own.
runtime::Task<LoginResult> perform_login_with_open(CancelReceiver cancel, Opener opener, Provider provider,
                                                   ListenerClosed listener_closed) {
  auto task = attempt(std::move(cancel), std::move(opener), std::move(provider), std::move(listener_closed));
  co_return co_await runtime::on_strand(std::move(task));
}

}  // namespace lexorin::auth
