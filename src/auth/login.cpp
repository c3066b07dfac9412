// One browser sign-in attempt, from the authorize URL to the token pair.
#include "auth/login.hpp"

#include <array>
#include <asio/experimental/as_tuple.hpp>
#include <asio/experimental/awaitable_operators.hpp>
#include <nlohmann/json.hpp>

#include "auth/http.hpp"
#include "auth/token_response.hpp"
#include "runtime/strand.hpp"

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

}  // namespace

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

namespace {

constexpr std::string_view kNotFound =
    "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

// How a wait on the listener or on one connection ended.
enum class Waited { done, timed_out, cancelled, failed };

struct Accepted {
  Waited how;
  std::string error;  // for `failed`
};

// Waits for the next connection until the attempt's deadline or the cancel.
runtime::Task<Accepted> accept_next(tcp::acceptor& listener, tcp::socket& connection, CancelReceiver& cancel,
                                    std::chrono::steady_clock::time_point deadline) {
  asio::steady_timer limit(listener.get_executor(), deadline);
  auto accepted = listener.async_accept(connection, kTuple);
  auto expired = limit.async_wait(kTuple);
  auto cancelled = cancel.changed();
  auto race = std::move(accepted) || std::move(expired) || std::move(cancelled);
  auto waited = co_await std::move(race);
  if (waited.index() == 1) co_return Accepted{Waited::timed_out, {}};
  if (waited.index() == 2) co_return Accepted{Waited::cancelled, {}};
  if (auto [error] = std::get<0>(waited); error) co_return Accepted{Waited::failed, error.message()};
  co_return Accepted{Waited::done, {}};
}

struct Head {
  Waited how;        // `done` also when the connection was cut, silent or too long
  std::string text;  // what arrived, at most kRequestBuffer bytes
};

bool head_complete(std::string_view text) {
  return text.find("\r\n\r\n") != std::string_view::npos || text.find("\n\n") != std::string_view::npos;
}

// Reads one request head: until its empty line, the end of the stream, an error or
// kRequestBuffer bytes, within kCallbackReadLimit and the attempt's deadline. A request
// may come in several segments.
runtime::Task<Head> read_head(tcp::socket& connection, CancelReceiver& cancel,
                              std::chrono::steady_clock::time_point deadline) {
  std::array<char, kRequestBuffer> buffer{};
  std::size_t received = 0;
  const auto own_limit = std::chrono::steady_clock::now() + kCallbackReadLimit;
  const bool deadline_first = deadline < own_limit;
  asio::steady_timer limit(connection.get_executor(), deadline_first ? deadline : own_limit);
  while (received < buffer.size() && !head_complete(std::string_view(buffer.data(), received))) {
    auto space = asio::buffer(buffer.data() + received, buffer.size() - received);
    auto arrived = connection.async_read_some(space, kTuple);
    auto expired = limit.async_wait(kTuple);
    auto cancelled = cancel.changed();
    auto race = std::move(arrived) || std::move(expired) || std::move(cancelled);
    auto read = co_await std::move(race);
    if (read.index() == 1) {
      if (deadline_first) co_return Head{Waited::timed_out, {}};
      break;
    }
    if (read.index() == 2) co_return Head{Waited::cancelled, {}};
    auto [error, n] = std::get<0>(read);
    received += n;
    if (error) break;
  }
  co_return Head{Waited::done, std::string(buffer.data(), received)};
}

// The connection if it carries this attempt's callback; any other request is answered and
// the attempt keeps waiting. Only a request carrying the attempt's state may end it, so a
// stray connection (a favicon, another local process, a web page, an older tab) cannot.
runtime::Task<std::optional<CallbackParams>> screen(tcp::socket& connection, std::string_view head,
                                                    const std::string& state) {
  const auto path = request_path(head);
  if (!path) co_return std::nullopt;  // not HTTP: closed without an answer
  if (*path != kCallbackPath) {
    std::string answer(kNotFound);
    co_await write_and_shut(connection, std::move(answer));
    co_return std::nullopt;
  }
  auto params = parse_callback(head);
  if (!params || !params->state) {
    co_await send_error_page(connection, "No state parameter in callback");
    co_return std::nullopt;
  }
  if (*params->state != state) {
    co_await send_error_page(connection, "State mismatch — possible CSRF attack");
    co_return std::nullopt;
  }
  co_return std::move(*params);
}

// The loopback listener on the fixed callback port.
std::expected<tcp::acceptor, std::string> open_listener(const asio::any_io_executor& executor) {
  tcp::acceptor listener(executor);
  const tcp::endpoint address(asio::ip::make_address_v4("127.0.0.1"), kCallbackPort);
  asio::error_code ec;
  listener.open(address.protocol(), ec);
  // Lets a new attempt bind while an old attempt's connection lingers in TIME_WAIT;
  // a second listener on the port is still refused.
  if (!ec) listener.set_option(tcp::acceptor::reuse_address(true), ec);
  if (!ec) listener.bind(address, ec);
  if (!ec) listener.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) return std::unexpected("Failed to bind callback listener: " + ec.message());
  return listener;
}

// Takes connections one at a time until one carries this attempt's state (left open in
// `connection` for the answer), the time limit passes or the cancel comes.
runtime::Task<std::expected<CallbackParams, std::string>> wait_for_callback(tcp::acceptor& listener,
                                                                            tcp::socket& connection,
                                                                            CancelReceiver& cancel,
                                                                            const std::string& state) {
  const auto deadline = std::chrono::steady_clock::now() + kCallbackWait;
  const std::string timed_out = "Login timed out — no callback received within 2 minutes";
  asio::error_code ignored;
  for (;;) {
    connection.close(ignored);
    const Accepted accepted = co_await accept_next(listener, connection, cancel, deadline);
    if (accepted.how == Waited::timed_out) co_return std::unexpected(timed_out);
    if (accepted.how == Waited::cancelled) co_return std::unexpected(kLoginCancelled);
    if (accepted.how == Waited::failed)
      co_return std::unexpected("Failed to accept callback: " + accepted.error);

    const Head head = co_await read_head(connection, cancel, deadline);
    if (head.how == Waited::timed_out) co_return std::unexpected(timed_out);
    if (head.how == Waited::cancelled) co_return std::unexpected(kLoginCancelled);
    auto screened = co_await screen(connection, head.text, state);
    if (screened) co_return std::move(*screened);
  }
}

// Turns the callback into the token pair through the code exchange, and answers the browser.
runtime::Task<LoginResult> redeem(tcp::socket& connection, const CallbackParams& params,
                                  const Provider& provider, const Pkce& pkce) {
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
  std::string success = success_response(provider.endpoints);
  co_await write_and_shut(connection, std::move(success));
  co_return std::move(*exchange.result);
}

runtime::Task<LoginResult> attempt(CancelReceiver cancel, Opener opener, Provider provider,
                                   ListenerClosed listener_closed) {
  ClosedSignal closed_signal{std::move(listener_closed)};
  const Pkce pkce = generate_pkce();
  const std::string state = generate_state();
  const DeviceInfo device = device_info();
  const std::string url = authorize_url(provider.endpoints, state, pkce.challenge, device);

  if (cancel.has_changed()) co_return std::unexpected(kLoginCancelled);

  auto executor = co_await asio::this_coro::executor;
  auto listener = open_listener(executor);
  if (!listener) co_return std::unexpected(listener.error());

  if (auto opened = opener(url); !opened)
    co_return std::unexpected("Failed to open browser: " + opened.error());

  tcp::socket connection(executor);
  const auto params = co_await wait_for_callback(*listener, connection, cancel, state);
  if (!params) co_return std::unexpected(params.error());

  asio::error_code ignored;
  listener->close(ignored);
  closed_signal.fire();
  co_return co_await redeem(connection, *params, provider, pkce);
}

}  // namespace

// The attempt's waits are parallel groups: they run on a strand of their own.
runtime::Task<LoginResult> perform_login_with_open(CancelReceiver cancel, Opener opener, Provider provider,
                                                   ListenerClosed listener_closed) {
  auto task = attempt(std::move(cancel), std::move(opener), std::move(provider), std::move(listener_closed));
  co_return co_await runtime::on_strand(std::move(task));
}

}  // namespace lexorin::auth
