// The refresh-token grant against the identity provider.
#pragma once

#include <expected>
#include <optional>
#include <string>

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

runtime::Task<std::expected<TokenPair, std::string>> refresh_access_token(Provider provider,
                                                                          std::string refresh_token);

}  // namespace lexorin::auth
