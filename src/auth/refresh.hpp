// The refresh-token grant against the identity provider.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "auth/auth_state.hpp"
#include "auth/device_info.hpp"

namespace lexorin::auth {

// The request body: compact JSON, eight members sorted by name.
std::string refresh_request_body(const Endpoints& endpoints, const DeviceInfo& device,
                                 const std::string& refresh_token);

// Judges the provider's answer: a pair, or the error text of the refresh.
// `body_error` is set when the body did not arrive whole.
std::expected<TokenPair, std::string> refresh_response_to_pair(
    long status, const std::string& body, const std::optional<std::string>& body_error = std::nullopt);

// Whether an answer of this status refuses the refresh token itself (invalid_grant
// and the like): a 4xx, except 408 and 429, which only ask to come back later. A
// failed transfer, a time-out, a 5xx or an unreadable answer says nothing about
// the token.
bool refresh_token_refused(long status);

// How much of a text from outside one log line carries.
inline constexpr std::size_t kMaxLoggedBytes = 1024;

// `text` (an error that may carry the provider's body) fit for one log line:
// control characters, C1 controls and bytes that are not UTF-8 are written as
// \n, \r, \t, \\, \xNN or \u00NN; past kMaxLoggedBytes of `text` it is cut at a
// character and the number of bytes left out is said.
std::string log_line_text(std::string_view text);

runtime::Task<std::expected<TokenPair, RefreshFailure>> refresh_access_token(Provider provider,
                                                                             std::string refresh_token);

}  // namespace lexorin::auth
