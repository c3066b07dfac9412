#include "auth/http.hpp"

#include <memory>

#include "http/client.hpp"

namespace lexorin::auth {

namespace {

// A server that takes longer than this to accept is not coming.
constexpr long kConnectLimitMs = 10000;

}  // namespace

std::expected<HttpResponse, std::string> http_perform(const HttpRequest& request) {
  const auto failed = [&](const std::string& why) {
    return std::unexpected("request to " + request.url + " failed: " + why);
  };
  const auto client =
      http::Client::build({.follow_redirects = false,
                           .total_timeout_ms = static_cast<long>(request.timeout.count() * 1000),
                           .connect_timeout_ms = kConnectLimitMs});
  if (!client) return failed(client.error());
  HttpResponse response;
  const http::Outcome outcome = client->perform(
      http::Request{request.method, request.url, request.headers, request.body},
      [&](const http::Head& head) {
        response.status = head.status;
        return http::Flow::kContinue;
      },
      [&](std::string_view piece) {
        response.body.append(piece);
        return http::Flow::kContinue;
      });
  if (outcome.error) {
    // An answer whose body broke off is still an answer: its status counts.
    if (!outcome.head_received) return failed(*outcome.error);
    response.body_error = "the response body did not arrive whole: " + *outcome.error;
  }
  return response;
}

// A plain function, not a coroutine: the request moves straight into the
// blocking job's own frame.
runtime::Task<std::expected<HttpResponse, std::string>> http_send(asio::any_io_executor blocking,
                                                                  HttpRequest request) {
  auto shared = std::make_shared<const HttpRequest>(std::move(request));
  return asio::co_spawn(
      blocking,
      [shared]() -> runtime::Task<std::expected<HttpResponse, std::string>> {
        co_return http_perform(*shared);
      },
      asio::use_awaitable);
}

}  // namespace lexorin::auth
