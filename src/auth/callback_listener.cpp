// The sign-in's loopback listener: connections served side by side until the callback comes.
#include "auth/callback_listener.hpp"

#include <array>
#include <asio/experimental/as_tuple.hpp>
#include <asio/experimental/awaitable_operators.hpp>
#include <list>
#include <memory>

namespace lexorin::auth {

namespace {

using asio::ip::tcp;
using namespace asio::experimental::awaitable_operators;
constexpr auto kTuple = asio::experimental::as_tuple(asio::use_awaitable);

constexpr std::string_view kNotFound =
    "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

bool head_complete(std::string_view text) {
  return text.find("\r\n\r\n") != std::string_view::npos || text.find("\n\n") != std::string_view::npos;
}

// Reads one request head: until its empty line, the end of the stream, an error,
// kRequestBuffer bytes or kCallbackReadLimit. A request may come in several segments.
// Closing the connection ends the read at once.
runtime::Task<std::string> read_head(tcp::socket& connection) {
  std::array<char, kRequestBuffer> buffer{};
  std::size_t received = 0;
  asio::steady_timer limit(connection.get_executor(), kCallbackReadLimit);
  while (received < buffer.size() && !head_complete(std::string_view(buffer.data(), received))) {
    auto space = asio::buffer(buffer.data() + received, buffer.size() - received);
    auto arrived = connection.async_read_some(space, kTuple);
    auto expired = limit.async_wait(kTuple);
    auto race = std::move(arrived) || std::move(expired);
    auto read = co_await std::move(race);
    if (read.index() == 1) break;  // what came within the limit is judged
    auto [error, n] = std::get<0>(read);
    received += n;
    if (error) break;
  }
  co_return std::string(buffer.data(), received);
}

// What the accept loop and the connections share; only the attempt's strand touches it.
struct Serving {
  Serving(tcp::acceptor acceptor, std::string attempt_state)
      : listener(std::move(acceptor)), state(std::move(attempt_state)), wake(listener.get_executor()) {
    wake.expires_at(asio::steady_timer::time_point::max());
  }

  tcp::acceptor listener;
  const std::string state;
  std::list<std::shared_ptr<tcp::socket>> pending;  // oldest first
  std::optional<Callback> found;
  std::optional<std::string> accept_error;
  asio::steady_timer wake;  // cancelled when the wait for the callback should look again
  bool over = false;

  void forget(const std::shared_ptr<tcp::socket>& connection) { std::erase(pending, connection); }

  // Closes the listener and every connection still served; their waits end at once.
  void stop() {
    over = true;
    asio::error_code ignored;
    listener.close(ignored);
    for (auto& connection : pending) connection->close(ignored);
    pending.clear();
    wake.cancel();
  }
};

runtime::Task<void> serve_connection(std::shared_ptr<Serving> serving,
                                     std::shared_ptr<tcp::socket> connection) {
  const std::string head = co_await read_head(*connection);
  // Closed meanwhile: the attempt is over, or newer connections pushed this one out.
  if (serving->over || !connection->is_open()) co_return;
  Screened screened = screen_request(head, serving->state);
  if (screened.callback && !serving->found) {
    serving->forget(connection);
    serving->found.emplace(Callback{std::move(*connection), std::move(*screened.callback)});
    serving->wake.cancel();
    co_return;
  }
  if (!screened.answer.empty()) co_await write_and_shut(*connection, std::move(screened.answer));
  serving->forget(connection);
  asio::error_code ignored;
  connection->close(ignored);
}

runtime::Task<void> accept_connections(std::shared_ptr<Serving> serving) {
  auto executor = serving->listener.get_executor();
  for (;;) {
    tcp::socket connection(executor);
    auto [error] = co_await serving->listener.async_accept(connection, kTuple);
    if (serving->over) co_return;
    if (error) {
      serving->accept_error = error.message();
      serving->wake.cancel();
      co_return;
    }
    if (serving->pending.size() >= kMaxCallbackConnections) {
      // The one that had the longest time to say something makes room.
      asio::error_code ignored;
      serving->pending.front()->close(ignored);
      serving->pending.pop_front();
    }
    auto shared = std::make_shared<tcp::socket>(std::move(connection));
    serving->pending.push_back(shared);
    asio::co_spawn(executor, serve_connection(serving, std::move(shared)), asio::detached);
  }
}

}  // namespace

Screened screen_request(std::string_view head, const std::string& state) {
  if (!request_path(head)) return {};  // not HTTP: closed without an answer
  auto params = parse_callback(head);
  if (!params) return {std::nullopt, std::string(kNotFound)};  // no query: a favicon, a probe
  if (!params->state) return {std::nullopt, error_page_response("No state parameter in callback")};
  if (*params->state != state)
    return {std::nullopt, error_page_response("State mismatch — possible CSRF attack")};
  return {std::move(*params), {}};
}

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

runtime::Task<std::expected<Callback, std::string>> wait_for_callback(tcp::acceptor listener,
                                                                      CancelReceiver& cancel,
                                                                      const std::string& state) {
  auto executor = listener.get_executor();
  auto serving = std::make_shared<Serving>(std::move(listener), state);
  // Spawned work starts only once this coroutine waits below, so no wake-up is missed.
  asio::co_spawn(executor, accept_connections(serving), asio::detached);

  asio::steady_timer limit(executor, kCallbackWait);
  auto woken = serving->wake.async_wait(kTuple);
  auto expired = limit.async_wait(kTuple);
  auto cancelled = cancel.changed();
  auto race = std::move(woken) || std::move(expired) || std::move(cancelled);
  const auto waited = co_await std::move(race);

  std::optional<Callback> found = std::move(serving->found);
  const std::optional<std::string> accept_error = serving->accept_error;
  serving->stop();
  if (found) co_return std::move(*found);
  if (accept_error) co_return std::unexpected("Failed to accept callback: " + *accept_error);
  if (waited.index() == 1)
    co_return std::unexpected("Login timed out — no callback received within 2 minutes");
  co_return std::unexpected(kLoginCancelled);
}

}  // namespace lexorin::auth
