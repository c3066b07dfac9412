// Parsing of the one request the browser sends to the loopback listener.
#include <optional>
#include <vector>

#include "auth/login.hpp"
#include "auth/utf8.hpp"

namespace lexorin::auth {

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "%XY" becomes the byte; anything else, "+" included, stays as it is. Bytes
// that are not UTF-8 make the whole value empty.
std::string percent_decode(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '%' && i + 2 < value.size()) {
      const int hi = hex_value(value[i + 1]);
      const int lo = hex_value(value[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(value[i]);
  }
  return utf8::is_valid(out) ? out : std::string();
}

std::vector<std::string_view> split_white_space(std::string_view line) {
  std::vector<std::string_view> pieces;
  std::size_t pos = 0, start = 0;
  bool in_piece = false;
  while (pos < line.size()) {
    const std::size_t here = pos;
    const char32_t c = utf8::next(line, pos);
    if (utf8::is_white_space(c)) {
      if (in_piece) pieces.push_back(line.substr(start, here - start));
      in_piece = false;
    } else if (!in_piece) {
      start = here;
      in_piece = true;
    }
  }
  if (in_piece) pieces.push_back(line.substr(start));
  return pieces;
}

}  // namespace

namespace {

// The request target: the second piece of the request line; none when there is no such piece.
std::optional<std::string> request_target(std::string_view bytes) {
  const std::string text = utf8::decode_lossy(bytes);
  std::string_view line(text);
  if (const auto lf = line.find('\n'); lf != std::string_view::npos) {
    line = line.substr(0, lf);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  }
  const auto pieces = split_white_space(line);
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
