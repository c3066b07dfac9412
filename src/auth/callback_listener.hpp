// The loopback listener of one sign-in attempt. It serves the connections to it
// side by side, each with a bound of its own for its request head, so that idle
// or half-sent connections (a browser's speculative ones, any local process)
// never hold up the one request that carries the attempt's state.
#pragma once

#include <asio.hpp>
#include <chrono>
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "auth/auth_state.hpp"
#include "auth/login.hpp"

namespace lexorin::auth {

// Connections served at once; a newer one closes the oldest beyond this.
inline constexpr std::size_t kMaxCallbackConnections = 64;
// How long one connection has to send its request head.
inline constexpr std::chrono::seconds kCallbackReadLimit{10};

// What the listener does with one request head.
struct Screened {
  // The attempt's callback: only a request whose query carries the attempt's state.
  std::optional<CallbackParams> callback;
  // Otherwise the answer written back; empty: the connection is closed without one.
  std::string answer;
};
Screened screen_request(std::string_view head, const std::string& state);

// The listener on "127.0.0.1:12649"; the error is the attempt's text.
std::expected<asio::ip::tcp::acceptor, std::string> open_listener(const asio::any_io_executor& executor);

struct Callback {
  asio::ip::tcp::socket connection;  // open, for the answer to the browser
  CallbackParams params;
};

// Serves connections until one carries `state`, kCallbackWait passes or the
// cancel comes; the listener and every other connection are closed on return.
// Runs on a strand (the waits are parallel groups).
runtime::Task<std::expected<Callback, std::string>> wait_for_callback(asio::ip::tcp::acceptor listener,
                                                                      CancelReceiver& cancel,
                                                                      const std::string& state);

}  // namespace lexorin::auth
