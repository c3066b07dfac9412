// Parsing of the one request the browser sends to the loopback listener.
#include <optional>

#include "auth/login.hpp"
#include "http/url.hpp"
#include "text/utf8.hpp"
#include "text/white_space.hpp"

namespace lexorin::auth {

namespace {

// "%XY" becomes the byte; anything else, "+" included, stays as it is. Bytes
// that are not UTF-8 make the whole value empty.
std::string percent_decode(std::string_view value) {
  std::string out = http::percent_decode(value);
  return text::is_valid_utf8(out) ? out : std::string();
}

// The request target: the second piece of the request line; none when there is no such piece.
std::optional<std::string> request_target(std::string_view bytes) {
  const std::string decoded = text::decode_lossy(bytes);
  std::string_view line(decoded);
  if (const auto lf = line.find('\n'); lf != std::string_view::npos) {
    line = line.substr(0, lf);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  }
  const auto pieces = text::split_white_space(line);
  if (pieces.size() < 2) return std::nullopt;
  return std::string(pieces[1]);
}

}  // namespace

std::optional<std::string> request_path(std::string_view bytes) {
  auto target = request_target(bytes);
  if (!target) return std::nullopt;
  return target->substr(0, target->find('?'));
}

std::expected<CallbackParams, std::string> parse_callback(std::string_view bytes) {
  const auto whole_target = request_target(bytes);
  if (!whole_target) return std::unexpected("Invalid callback request");
  const std::string_view target = *whole_target;

  const auto question = target.find('?');
  if (question == std::string_view::npos) return std::unexpected("No query parameters in callback");
  std::string_view query = target.substr(question + 1);
  if (const auto second = query.find('?'); second != std::string_view::npos) query = query.substr(0, second);

  CallbackParams params;
  std::size_t start = 0;
  for (;;) {
    const auto amp = query.find('&', start);
    const std::string_view piece =
        query.substr(start, amp == std::string_view::npos ? std::string_view::npos : amp - start);
    if (const auto eq = piece.find('='); eq != std::string_view::npos) {
      const std::string_view key = piece.substr(0, eq);
      const std::string_view value = piece.substr(eq + 1);
      if (key == "code") {
        params.code = percent_decode(value);
      } else if (key == "state") {
        params.state = percent_decode(value);
      } else if (key == "error") {
        params.error = percent_decode(value);
      } else if (key == "error_description") {
        params.error_description = percent_decode(value);
      }
    }
    if (amp == std::string_view::npos) break;
    start = amp + 1;
  }
  return params;
}

}  // namespace lexorin::auth
