/*
 * Sends the backend calls and sorts their answers. The client does not follow redirects, so a 302
 * reaches the caller as an answer whose Location can be judged: a sign-in page means the sign-in
 * is gone, anything else points at the host setting. `fetch` does not make that check; it is left
 * to the caller, who holds the answer's head.
 */
#include "service/service_client.hpp"

namespace lexorin::service {

namespace {

constexpr long kApiTimeoutMs = 10'000;

bool visible_ascii(std::string_view value) {
  for (const unsigned char c : value)
    if (c != '\t' && (c < 0x20 || c > 0x7E)) return false;
  return true;
}

}  // namespace

std::string service_url(std::string_view api_host, std::string_view path) {
  std::string url(api_host);
  url.append(path);
  return url;
}

void add_bearer(http::Request& request, const std::optional<std::string>& token) {
  if (token) request.headers.emplace_back("Authorization", "Bearer " + *token);
}

std::expected<http::Client, std::string> build_api_client() {
  auto client = http::Client::build({.follow_redirects = false, .total_timeout_ms = kApiTimeoutMs});
  if (!client) return std::unexpected("Failed to build HTTP client: " + client.error());
  return client;
}

std::expected<void, std::string> check_auth_response(const http::Head& head) {
  // A 302 to "/oauth2/start" means sign-in; one to "/login", or with no Location or a byte such as
  // 0xC3 in it, counts as unexpected. A 500 passes this function, so success still has to be
  // tested with `is_success`.
  if (head.status == 302) {
    const std::string* location = head.first("Location");
    if (location && visible_ascii(*location) &&
        (location->find("/oauth2/") != std::string::npos ||
         location->find("/authorize") != std::string::npos))
      return std::unexpected(std::string(kAuthRequired));
    return std::unexpected(std::string(kUnexpectedRedirect));
  }
  if (head.status == 401 || head.status == 403) return std::unexpected(std::string(kAuthRequired));
  return {};
}

bool is_success(long status) { return status >= 200 && status <= 299; }

std::expected<Answer, std::string> fetch(const http::Client& client, const std::string& url,
                                         const std::optional<std::string>& token) {
  http::Request request{.method = "GET", .url = url};
  add_bearer(request, token);
  std::string body;
  const http::Outcome outcome = client.perform(
      request,
      [](const http::Head& head) {
        return is_success(head.status) ? http::Flow::kContinue : http::Flow::kStop;
      },
      [&body](std::string_view piece) {
        body.append(piece);
        return http::Flow::kContinue;
      });
  if (!outcome.head_received) return std::unexpected(outcome.error.value_or("no answer from the service"));
  Answer answer{.head = outcome.head};
  // Tested before `outcome.error`: for a 404 the head callback stopped the transfer, and the
  // caller gets the head with the default empty body.
  if (!is_success(answer.head.status)) return answer;
  if (outcome.error)
    answer.body = std::unexpected(*outcome.error);
  else
    answer.body = std::move(body);
  return answer;
}

}  // namespace lexorin::service
