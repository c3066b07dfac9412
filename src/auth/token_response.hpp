// The identity provider's answer to a token request (code exchange or refresh), judged once
// for both: each caller words the outcome its own way.
#pragma once

#include <expected>
#include <optional>
#include <string>

#include "auth/auth_state.hpp"

namespace lexorin::auth {

struct TokenResponseFault {
  enum class Kind {
    kStatus,         // not a 2xx answer; `detail` is the body, empty when it broke off
    kBodyCut,        // the body did not arrive whole; `detail` says why
    kNotJson,        // `detail` is the JSON parser's message
    kNoAccessToken,  // JSON without a string "access_token"
  };
  Kind kind;
  std::string detail;
};

// A pair from a 2xx answer whose whole body is JSON with a string "access_token" (and
// maybe a string "refresh_token"); otherwise what is wrong with the answer.
std::expected<TokenPair, TokenResponseFault> judge_token_response(
    long status, const std::string& body, const std::optional<std::string>& body_error);

}  // namespace lexorin::auth
