#include "http/url.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <new>

#include "handles/curl.hpp"

namespace lexorin::http {

namespace {

using Url = handles::CurlUrl;
using Text = handles::CurlText;

std::unexpected<std::string> parser_error(CURLUcode code) {
  return std::unexpected(std::string(curl_url_strerror(code)));
}

std::expected<std::string, std::string> part(CURLU* url, CURLUPart which) {
  char* raw = nullptr;
  const CURLUcode code = curl_url_get(url, which, &raw, 0);
  const Text text(raw);
  if (code != CURLUE_OK) return parser_error(code);
  return std::string(text.get());
}

// libcurl's escape functions take an int length; longer texts are taken in pieces.
constexpr std::size_t kPiece = 1 << 20;

}  // namespace

std::string percent_encode(std::string_view value) {
  std::string out;
  for (std::size_t at = 0; at < value.size(); at += kPiece) {
    const std::string_view piece = value.substr(at, kPiece);
    const Text escaped(curl_easy_escape(nullptr, piece.data(), static_cast<int>(piece.size())));
    if (!escaped) throw std::bad_alloc();
    out += escaped.get();
  }
  return out;
}

std::string percent_decode(std::string_view value) {
  std::string out;
  std::size_t at = 0;
  while (at < value.size()) {
    // A piece never ends inside an escape: it stops before a "%" in its last two bytes.
    std::size_t length = std::min(kPiece, value.size() - at);
    if (at + length < value.size())
      if (const auto percent = value.substr(at + length - 2, 2).find('%'); percent != std::string_view::npos)
        length -= 2 - percent;
    int decoded = 0;
    const Text unescaped(curl_easy_unescape(nullptr, value.data() + at, static_cast<int>(length), &decoded));
    if (!unescaped) throw std::bad_alloc();
    out.append(unescaped.get(), static_cast<std::size_t>(decoded));
    at += length;
  }
  return out;
}

std::expected<UrlParts, std::string> parse_absolute_url(std::string_view url) {
  const Url parsed(curl_url());
  if (!parsed) return std::unexpected(std::string("out of memory"));
  const std::string text(url);
  // Without CURLU_GUESS_SCHEME a text without a scheme is refused, not guessed as http.
  if (const CURLUcode code = curl_url_set(parsed.get(), CURLUPART_URL, text.c_str(), 0); code != CURLUE_OK)
    return parser_error(code);
  auto scheme = part(parsed.get(), CURLUPART_SCHEME);
  if (!scheme) return std::unexpected(scheme.error());
  auto host = part(parsed.get(), CURLUPART_HOST);
  if (!host) return std::unexpected(host.error());
  return UrlParts{std::move(*scheme), std::move(*host)};
}

std::expected<std::string, std::string> resolve_url(std::string_view base, std::string_view reference) {
  const Url parsed(curl_url());
  if (!parsed) return std::unexpected(std::string("out of memory"));
  const std::string base_text(base), reference_text(reference);
  if (const CURLUcode code = curl_url_set(parsed.get(), CURLUPART_URL, base_text.c_str(), 0);
      code != CURLUE_OK)
    return parser_error(code);
  // A second set of the URL part resolves a relative reference against the first.
  if (const CURLUcode code = curl_url_set(parsed.get(), CURLUPART_URL, reference_text.c_str(), 0);
      code != CURLUE_OK)
    return parser_error(code);
  return part(parsed.get(), CURLUPART_URL);
}

}  // namespace lexorin::http
