// The rules shared by the calls to the backend service: the URL, the bearer
// header, the request-and-answer client and the screening of an answer for a
// lost or missing sign-in.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "http/client.hpp"

namespace lexorin::service {

// Error codes that the front end compares exactly.
inline constexpr std::string_view kAuthRequired = "auth-required";
inline constexpr std::string_view kUnauthenticated = "unauthenticated";
inline constexpr std::string_view kUnexpectedRedirect =
    "API returned unexpected redirect (302) \xE2\x80\x94 check api_host configuration";

// Plain concatenation: nothing inserted, nothing escaped.
std::string service_url(std::string_view api_host, std::string_view path);

// "Bearer <token>" when a token is held; nothing otherwise.
void add_bearer(http::Request& request, const std::optional<std::string>& token);

// No redirects followed; 10 seconds per request, body included.
std::expected<http::Client, std::string> build_api_client();

// Looks at the status and, for 302, the first Location header only.
std::expected<void, std::string> check_auth_response(const http::Head& head);

// The answer of a request-and-answer call: its head, and for 200 to 299 the
// whole body or the reason it could not be read. Other bodies are not read.
struct Answer {
  http::Head head;
  std::expected<std::string, std::string> body = std::string();
};

bool is_success(long status);

// Sends a GET; blocks. The error is the client's description of a failure
// before the answer's head arrived.
std::expected<Answer, std::string> fetch(const http::Client& client, const std::string& url,
                                         const std::optional<std::string>& token);

}  // namespace lexorin::service
