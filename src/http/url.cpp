#include "http/url.hpp"

#include <curl/curl.h>

#include <memory>

namespace lexorin::http {

namespace {

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct TextDeleter {
  void operator()(char* text) const { curl_free(text); }
};
using Url = std::unique_ptr<CURLU, UrlDeleter>;
using Text = std::unique_ptr<char, TextDeleter>;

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

}  // namespace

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
