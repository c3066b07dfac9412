/*
 * Trades a refresh token for a new token pair with one POST to the token endpoint.
 * refresh_access_token builds the body, sends it and passes status, body and body error to the
 * shared judge, whose fault is then worded for a refresh. When an answer arrived but gave no pair,
 * its status also decides whether the failure counts as a refusal of the token itself.
 * log_line_text stands apart from that path and makes outside text fit for a log line.
 */
#include "auth/refresh.hpp"

#include <nlohmann/json.hpp>

#include "auth/http.hpp"
#include "auth/token_response.hpp"
#include "text/utf8.hpp"

namespace lexorin::auth {

std::string refresh_request_body(const Endpoints& endpoints, const DeviceInfo& device,
                                 const std::string& refresh_token) {
  nlohmann::ordered_json body;
  body["app_version"] = device.app_version;
  body["arch"] = device.arch;
  body["client_id"] = endpoints.client_id;
  body["device_id"] = device.device_id;
  body["grant_type"] = "refresh_token";
  body["locale"] = device.locale;
  body["os"] = device.os;
  body["refresh_token"] = refresh_token;
  // Invalid UTF-8 in a device field or the token is replaced with U+FFFD instead of making dump
  // throw.
  return body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::expected<TokenPair, std::string> refresh_response_to_pair(long status, const std::string& body,
                                                               const std::optional<std::string>& body_error) {
  auto judged = judge_token_response(status, body, body_error);
  if (judged) return std::move(*judged);
  const TokenResponseFault& fault = judged.error();
  switch (fault.kind) {
    case TokenResponseFault::Kind::kStatus:
      return std::unexpected("Token refresh error: " + fault.detail);
    case TokenResponseFault::Kind::kBodyCut:
      return std::unexpected("Failed to parse refresh response: " + fault.detail);
    case TokenResponseFault::Kind::kNotJson:
      return std::unexpected("Failed to parse refresh response: response body is not JSON: " + fault.detail);
    case TokenResponseFault::Kind::kNoAccessToken:
      break;
  }
  return std::unexpected("No access_token in refresh response");
}

// 400 and 401 give true; 408, 429 and 503 give false. A 200 whose body cannot be used gives false
// too, so a garbled answer does not count against the token.
bool refresh_token_refused(long status) {
  return status >= 400 && status <= 499 && status != 408 && status != 429;
}

std::string log_line_text(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  std::size_t at = 0;
  // The limit is tested only where a character starts, so a four-byte character starting at byte
  // 1023 is still taken whole and `at` ends at 1027. It bounds the input read; escapes can make
  // the output longer.
  while (at < text.size() && at < kMaxLoggedBytes) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte >= 0x80) {
      // The length is only a guess from the lead byte. A stray continuation byte such as 0x80 is
      // guessed as 2, fails the check below and ends up as \x80.
      const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
      const std::string_view sequence = text.substr(at, length);
      // substr shortens the sequence at the end of the text, so the size test catches a character
      // that is cut off there.
      if (sequence.size() == length && text::is_valid_utf8(sequence)) {
        if (byte == 0xC2 && static_cast<unsigned char>(sequence[1]) < 0xA0) {
          out += "\\u00";  // a C1 control: some terminals act on it
          out += kHex[static_cast<unsigned char>(sequence[1]) >> 4];
          out += kHex[static_cast<unsigned char>(sequence[1]) & 0xF];
        } else {
          out.append(sequence);
        }
        at += length;
        // Skips the single-byte step at the bottom of the loop, since `at` has already moved past
        // the whole sequence.
        continue;
      }
    }
    switch (byte) {
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      // Doubled so that a backslash followed by n in the text stays distinct from an escaped
      // newline.
      case '\\':
        out += "\\\\";
        break;
      default:
        // Takes the remaining control bytes, DEL (\x7f) and bytes that failed the UTF-8 check, one
        // byte at a time.
        if (byte < 0x20 || byte >= 0x7F) {
          out += "\\x";
          out += kHex[byte >> 4];
          out += kHex[byte & 0xF];
        } else {
          out += static_cast<char>(byte);
        }
    }
    ++at;
  }
  // For 1030 ASCII bytes the loop stops at 1024 and the note reports 6 more bytes.
  if (at < text.size()) out += " [" + std::to_string(text.size() - at) + " more bytes not logged]";
  return out;
}

runtime::Task<std::expected<TokenPair, RefreshFailure>> refresh_access_token(Provider provider,
                                                                             std::string refresh_token) {
  const DeviceInfo device = device_info();
  HttpRequest request{
      .method = "POST",
      .url = provider.endpoints.token_endpoint(),
      .headers = {{"Content-Type", "application/json"}},
      .body = refresh_request_body(provider.endpoints, device, refresh_token),
  };
  auto response = co_await http_send(provider.blocking, std::move(request));
  if (!response) co_return std::unexpected(RefreshFailure{"Token refresh failed: " + response.error()});
  auto pair = refresh_response_to_pair(response->status, response->body, response->body_error);
  // The status goes along with the text because the text alone does not tell a refused token from
  // a passing failure.
  if (!pair)
    co_return std::unexpected(
        RefreshFailure{std::move(pair.error()), refresh_token_refused(response->status)});
  co_return std::move(*pair);
}

}  // namespace lexorin::auth
