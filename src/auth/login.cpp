// One browser sign-in attempt, from the authorize URL to the token pair.
#include "auth/login.hpp"

#include <array>
#include <asio/experimental/as_tuple.hpp>
#include <asio/experimental/awaitable_operators.hpp>
#include <nlohmann/json.hpp>

#include "auth/http.hpp"

namespace lexorin::auth {

namespace {

using asio::ip::tcp;
using namespace asio::experimental::awaitable_operators;
constexpr auto kTuple = asio::experimental::as_tuple(asio::use_awaitable);

runtime::Task<void> write_and_shut(tcp::socket& connection, std::string data) {
  // async_write continues partial writes and stops at an error or a zero-byte write.
  co_await asio::async_write(connection, asio::buffer(data), kTuple);
  asio::error_code ignored;
  connection.shutdown(tcp::socket::shutdown_send, ignored);
}

struct Exchange {
  std::string page;  // empty on success
  std::expected<TokenPair, std::string> result;
};

// Judges the token endpoint's answer; on failure also names the page to show.
Exchange judge_exchange(const std::expected<HttpResponse, std::string>& response) {
  if (!response)
    return {"Token exchange request failed", std::unexpected("Token exchange failed: " + response.error())};
  // A body that broke off reads as the empty text for an error, and as unparsable otherwise.
  if (!response->ok())
    return {"Token exchange returned an error",
            std::unexpected("Token exchange error: " + (response->body_error ? "" : response->body))};
  if (response->body_error)
    return {"Failed to parse token response",
            std::unexpected("Failed to parse token response: " + *response->body_error)};
  nlohmann::json json;
  try {
    json = nlohmann::json::parse(response->body);
  } catch (const nlohmann::json::exception& e) {
    return {"Failed to parse token response",
            std::unexpected(std::string("Failed to parse token response: response body is not JSON: ") +
                            e.what())};
  }
  if (!json.is_object() || !json.contains("access_token") || !json["access_token"].is_string())
    return {"No access token in response", std::unexpected("No access_token in response")};
  TokenPair pair{json["access_token"].get<std::string>(), std::nullopt};
  if (json.contains("refresh_token") && json["refresh_token"].is_string())
    pair.refresh_token = json["refresh_token"].get<std::string>();
  return {"", std::move(pair)};
}

}  // namespace

runtime::Task<void> send_error_page(tcp::socket& connection, std::string_view message) {
  std::string page = error_page_response(message);
  co_await write_and_shut(connection, std::move(page));
}

std::string exchange_request_body(const Endpoints& endpoints, const std::string& code,
                                  const std::string& verifier) {
  nlohmann::ordered_json body;
  body["client_id"] = endpoints.client_id;
  body["code"] = code;
  body["code_verifier"] = verifier;
  body["grant_type"] = "authorization_code";
  body["redirect_uri"] = endpoints.redirect_uri();
  return body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

runtime::Task<LoginResult> perform_login(CancelReceiver cancel, Provider provider) {
  Opener opener = system_opener();
  co_return co_await perform_login_with_open(std::move(cancel), std::move(opener), std::move(provider));
}

namespace {

// Reports the listener closed exactly once: explicitly, or at the latest when
// the attempt ends (it is declared before the listener, so it outlives it).
struct ClosedSignal {
  ListenerClosed closed;
  void fire() {
    if (closed) closed->send(true);
    closed.reset();
  }
  ~ClosedSignal() { fire(); }
};

}  // namespace

runtime::Task<LoginResult> perform_login_with_open(CancelReceiver cancel, Opener opener, Provider provider,
                                                   ListenerClosed listener_closed) {
  ClosedSignal closed_signal{std::move(listener_closed)};
  const Pkce pkce = generate_pkce();
  const std::string state = generate_state();
  const DeviceInfo device = device_info();
  const std::string url = authorize_url(provider.endpoints, state, pkce.challenge, device);

  if (cancel.has_changed()) co_return std::unexpected(kLoginCancelled);

  auto executor = co_await asio::this_coro::executor;
  tcp::acceptor listener(executor);
  const tcp::endpoint address(asio::ip::make_address_v4("127.0.0.1"), kCallbackPort);
  asio::error_code ec;
  listener.open(address.protocol(), ec);
  // Lets a new attempt bind while an old attempt's connection lingers in TIME_WAIT;
  // a second listener on the port is still refused.
  if (!ec) listener.set_option(tcp::acceptor::reuse_address(true), ec);
  if (!ec) listener.bind(address, ec);
  if (!ec) listener.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) co_return std::unexpected("Failed to bind callback listener: " + ec.message());

  if (auto opened = opener(url); !opened)
    co_return std::unexpected("Failed to open browser: " + opened.error());

  // Wait for the browser, the time limit or the cancel, whichever comes first.
  tcp::socket connection(executor);
  {
    asio::steady_timer limit(executor, kCallbackWait);
    auto accepted = listener.async_accept(connection, kTuple);
    auto expired = limit.async_wait(kTuple);
    auto cancelled = cancel.changed();
    auto race = std::move(accepted) || std::move(expired) || std::move(cancelled);
    auto waited = co_await std::move(race);
    if (waited.index() == 1)
      co_return std::unexpected("Login timed out — no callback received within 2 minutes");
    if (waited.index() == 2) co_return std::unexpected(kLoginCancelled);
    if (auto [error] = std::get<0>(waited); error)
      co_return std::unexpected("Failed to accept callback: " + error.message());
  }

  // One read into a zeroed buffer, bounded by a limit of our own and by the cancel.
  std::array<char, kRequestBuffer> buffer{};
  std::size_t received = 0;
  {
    asio::steady_timer limit(executor, kCallbackReadLimit);
    auto arrived = connection.async_read_some(asio::buffer(buffer), kTuple);
    auto expired = limit.async_wait(kTuple);
    auto cancelled = cancel.changed();
    auto race = std::move(arrived) || std::move(expired) || std::move(cancelled);
    auto read = co_await std::move(race);
    if (read.index() == 1)
      co_return std::unexpected("Failed to read callback: no request within " +
                                std::to_string(kCallbackReadLimit.count()) + " seconds");
    if (read.index() == 2) co_return std::unexpected(kLoginCancelled);
    auto [error, n] = std::get<0>(read);
    if (error && error != asio::error::eof)
      co_return std::unexpected("Failed to read callback: " + error.message());
    received = n;
  }

  auto params = parse_callback(std::string_view(buffer.data(), received));
  if (!params) co_return std::unexpected(params.error());

  if (params->error) {
    std::string page = provider_error_response();
    co_await write_and_shut(connection, std::move(page));
    listener.close(ec);
    closed_signal.fire();
    co_return std::unexpected("Login failed: " + *params->error + " — " +
                              params->error_description.value_or(""));
  }
  listener.close(ec);
  closed_signal.fire();

  if (!params->code) {
    co_await send_error_page(connection, "No authorization code received");
    co_return std::unexpected("No code in callback");
  }
  if (!params->state) {
    co_await send_error_page(connection, "No state parameter in callback");
    co_return std::unexpected("No state in callback");
  }
  if (*params->state != state) {
    co_await send_error_page(connection, "State mismatch — possible CSRF attack");
    co_return std::unexpected("State mismatch — possible CSRF");
  }

  HttpRequest request{
      .method = "POST",
      .url = provider.endpoints.token_endpoint(),
      .headers = {{"Content-Type", "application/json"}},
      .body = exchange_request_body(provider.endpoints, *params->code, pkce.verifier),
      .timeout = kExchangeLimit,
  };
  auto response = co_await http_send(provider.blocking, std::move(request));
  auto exchange = judge_exchange(response);
  if (!exchange.result) {
    co_await send_error_page(connection, exchange.page);
    co_return std::unexpected(exchange.result.error());
  }
  std::string page = success_response(provider.endpoints);
  co_await write_and_shut(connection, std::move(page));
  co_return std::move(*exchange.result);
}

}  // namespace lexorin::auth
