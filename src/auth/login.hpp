// One browser sign-in attempt: PKCE, the authorize URL, the loopback listener
// on 127.0.0.1:12649, the callback checks and the code exchange.
#pragma once

#include <asio.hpp>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "auth/auth_state.hpp"
#include "auth/device_info.hpp"
#include "auth/http.hpp"

namespace lexorin::auth {

inline constexpr const char* kLoginCancelled = "__login_cancelled__";
inline constexpr std::uint16_t kCallbackPort = 12649;
inline constexpr const char* kScope = "openid profile email offline_access";
inline constexpr std::chrono::seconds kCallbackWait{120};
inline constexpr std::size_t kRequestBuffer = 4096;  // bound of one request head
// A bound of our own: a token endpoint that does not answer.
inline constexpr std::chrono::seconds kExchangeLimit{30};

// Asks for the URL to be opened in a browser; an error text when it could not.
using Opener = std::function<std::expected<void, std::string>(const std::string& url)>;
// The desktop's default browser, through GIO.
Opener system_opener();

struct Pkce {
  std::string verifier;   // 43 characters
  std::string challenge;  // 43 characters
};
Pkce generate_pkce();
Pkce pkce_from_verifier(std::string verifier);
std::string generate_state();

std::string authorize_url(const Endpoints& endpoints, const std::string& state, const std::string& challenge,
                          const DeviceInfo& device);

struct CallbackParams {
  std::optional<std::string> code;
  std::optional<std::string> state;
  std::optional<std::string> error;
  std::optional<std::string> error_description;
};
// Parses a request head (decoded lossily as UTF-8 first).
std::expected<CallbackParams, std::string> parse_callback(std::string_view bytes);
// The request target's path, before any "?", as parse_callback splits the request
// line; none when the head has no request target.
std::optional<std::string> request_path(std::string_view bytes);

std::string html_escape(std::string_view text);
// The whole answer (head and body) for an error page with `message`.
std::string error_page_response(std::string_view message);
// The fixed answer for a callback that carries the provider's error.
std::string provider_error_response();
std::string success_response(const Endpoints& endpoints);

// The token endpoint's answer to the code exchange, judged: the pair, or the
// attempt's error text with the page the browser is shown.
struct Exchange {
  std::string page;  // empty on success
  std::expected<TokenPair, std::string> result;
};
Exchange judge_exchange(const std::expected<HttpResponse, std::string>& response);

// Writes `data` completely and shuts down the sending direction; errors ignored.
runtime::Task<void> write_and_shut(asio::ip::tcp::socket& connection, std::string data);
// Writes the error page completely and shuts down the sending direction; errors ignored.
runtime::Task<void> send_error_page(asio::ip::tcp::socket& connection, std::string_view message);

// The exchange request's body: compact JSON, five members in order.
std::string exchange_request_body(const Endpoints& endpoints, const std::string& code,
                                  const std::string& verifier);

// Set to true once the attempt's listener is closed (or was never bound), so a
// newer attempt can bind without waiting for this one's code exchange.
using ListenerClosed = std::shared_ptr<runtime::WatchSender<bool>>;

runtime::Task<LoginResult> perform_login_with_open(CancelReceiver cancel, Opener opener, Provider provider,
                                                   ListenerClosed listener_closed = nullptr);
runtime::Task<LoginResult> perform_login(CancelReceiver cancel, Provider provider);

}  // namespace lexorin::auth
