/*
 * Sorts a token endpoint's answer into a pair or one kind of fault, testing the status first, then
 * whether the body is whole, then the JSON, then the access token. The first test that fails
 * decides the kind, so a 500 with a broken body is a status fault.
 */
#include "auth/token_response.hpp"

#include <nlohmann/json.hpp>

namespace lexorin::auth {

std::expected<TokenPair, TokenResponseFault> judge_token_response(
    long status, const std::string& body, const std::optional<std::string>& body_error) {
  using Kind = TokenResponseFault::Kind;
  // A body that broke off reads as the empty text for an error, and as unparsable otherwise.
  if (status < 200 || status > 299)
    return std::unexpected(TokenResponseFault{Kind::kStatus, body_error ? "" : body});
  if (body_error) return std::unexpected(TokenResponseFault{Kind::kBodyCut, *body_error});
  nlohmann::json json;
  try {
    json = nlohmann::json::parse(body);
  } catch (const nlohmann::json::exception& e) {
    return std::unexpected(TokenResponseFault{Kind::kNotJson, e.what()});
  }
  // Valid JSON that is an array or a bare value is reported as a missing token, not as a parse
  // failure.
  if (!json.is_object()) return std::unexpected(TokenResponseFault{Kind::kNoAccessToken, {}});
  const auto access = json.find("access_token");
  if (access == json.end() || !access->is_string())
    return std::unexpected(TokenResponseFault{Kind::kNoAccessToken, {}});
  TokenPair pair{access->get<std::string>(), std::nullopt};
  // A missing or non-string refresh token leaves the field empty and the pair still succeeds.
  if (const auto refresh = json.find("refresh_token"); refresh != json.end() && refresh->is_string())
    pair.refresh_token = refresh->get<std::string>();
  return pair;
}

}  // namespace lexorin::auth
