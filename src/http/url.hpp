// Reading absolute URLs and resolving a redirect's target against the address
// it came from, with the same parser the client sends requests with.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace lexorin::http {

struct UrlParts {
  std::string scheme;  // lower case, as the parser normalises it
  std::string host;
};

// An absolute URL with its scheme; the error is the parser's description.
std::expected<UrlParts, std::string> parse_absolute_url(std::string_view url);

// `reference` (absolute, or relative as a Location header may be) resolved
// against the absolute `base`.
std::expected<std::string, std::string> resolve_url(std::string_view base, std::string_view reference);

// Every byte but the unreserved ones (letters, digits, "-", ".", "_", "~") as "%XY", upper case.
std::string percent_encode(std::string_view value);
// Each "%XY" with two hex digits as its byte; anything else, "+" included, as it is.
std::string percent_decode(std::string_view value);

}  // namespace lexorin::http
