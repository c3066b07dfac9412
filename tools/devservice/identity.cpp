/*
 * Plays an OpenID-style identity provider over HTTP, with switches for tests to script its
 * failures. authorize checks the sign-in request and hands out a one-time code tied to the PKCE
 * challenge, token trades that code or a refresh token for new tokens, and userinfo accepts the
 * access tokens so issued. Handlers and test-side setters share the codes, token sets, counters
 * and switches under one mutex. install must run before requests arrive, since it sets the base
 * address that authorize compares with.
 */
#include "identity.hpp"

#include <openssl/evp.h>

#include <cctype>
#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>

namespace devservice {

namespace {

// Computes the S256 challenge of PKCE: SHA-256, then base64url without padding. authorize receives
// the client's value, and token compares it with this one.
std::string challenge_of(const std::string& verifier) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(verifier.data(), verifier.size(), digest, &length, EVP_sha256(), nullptr);
  // The extra byte is for the terminating NUL that EVP_EncodeBlock writes. A 32-byte digest needs
  // 4 * (34 / 3) + 1 = 45 bytes; 44 characters remain after the resize and 43 once the one = is
  // gone, the length authorize demands.
  std::string out(4 * ((length + 2) / 3) + 1, '\0');
  out.resize(static_cast<std::size_t>(
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), digest, static_cast<int>(length))));
  while (!out.empty() && out.back() == '=') out.pop_back();
  for (char& c : out) c = c == '+' ? '-' : c == '/' ? '_' : c;
  return out;
}

// Percent-encodes a value for a query string; a space becomes %20. Looping over unsigned char
// keeps bytes above 127 from giving a negative index into hex.
std::string encode(const std::string& value) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : value) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 0xF];
    }
  }
  return out;
}

void json_error(httplib::Response& res, int status, const std::string& error,
                const std::string& description) {
  res.status = status;
  res.set_content(nlohmann::json{{"error", error}, {"error_description", description}}.dump(),
                  "application/json");
}

}  // namespace

Identity::Identity(IdentityOptions options) : options_(std::move(options)) {}

// The handlers capture this, so the object must outlive the server's use of them.
void Identity::install(httplib::Server& server, const std::string& self_base) {
  self_base_ = self_base;
  server.Get("/authorize", [this](const auto& req, auto& res) { authorize(req, res); });
  server.Post("/oauth/token", [this](const auto& req, auto& res) { token(req, res); });
  server.Get("/userinfo", [this](const auto& req, auto& res) { userinfo(req, res); });
  // The web site forwards the provider's redirect to the desktop app's listener.
  server.Get("/auth-forward", [this](const httplib::Request& req, httplib::Response& res) {
    // The query is taken undecoded from the request target, question mark included, so code and
    // state reach the app's listener exactly as they were encoded.
    const auto q = req.target.find('?');
    const std::string query = q == std::string::npos ? "" : req.target.substr(q);
    // set_forward_path may change the path while the server runs.
    std::lock_guard lock(mutex_);
    res.set_redirect(
        "http://127.0.0.1:" + std::to_string(options_.callback_port) + options_.forward_path + query, 302);
  });
  server.Get("/authenticated", [this](const httplib::Request&, httplib::Response& res) {
    {
      std::lock_guard lock(mutex_);
      ++authenticated_count_;
    }
    res.set_content(
        "<html><head><title>Signed in</title></head><body><h1>You are signed in</h1></body></html>",
        "text/html");
  });
}

// Takes no lock itself; its callers hold mutex_. One counter serves all prefixes, so a first
// sign-in can give code-1, at-2 and rt-3, and no two values are alike.
std::string Identity::issue(const std::string& prefix) { return prefix + std::to_string(++counter_); }

void Identity::authorize(const httplib::Request& req, httplib::Response& res) {
  std::lock_guard lock(mutex_);
  // Counts refused requests too, since it comes before the checks.
  ++authorize_count_;
  // A missing parameter reads as empty, so it fails the comparisons below like a wrong one.
  const auto param = [&](const char* key) {
    return req.has_param(key) ? req.get_param_value(key) : std::string();
  };
  const std::string redirect_uri = param("redirect_uri");
  // The chain stops at the first mismatch, so one name is reported even if several parameters are
  // wrong.
  std::string problem;
  if (param("response_type") != "code")
    problem = "response_type";
  else if (param("client_id") != options_.client_id)
    problem = "client_id";
  else if (redirect_uri != self_base_ + "/auth-forward")
    problem = "redirect_uri";
  else if (param("scope") != "openid profile email offline_access")
    problem = "scope";
  else if (param("code_challenge_method") != "S256")
    problem = "code_challenge_method";
  else if (param("code_challenge").size() != 43)
    problem = "code_challenge";
  else if (param("state").size() != 22)
    problem = "state";
  else if (param("audience") != options_.audience)
    problem = "audience";
  else if (param("device_id").size() != 64)
    problem = "device_id";
  else if (param("os").empty() || param("arch").empty() || param("app_version").empty() ||
           param("locale").empty())
    problem = "device facts";
  if (!problem.empty()) {
    // Stays set after later successes; it tells of the latest refusal, not of the latest request.
    last_authorize_error_ = problem;
    res.status = 400;
    res.set_content("bad authorize parameter: " + problem, "text/plain");
    return;
  }
  const std::string state = encode(param("state"));
  // A scripted denial is used up by the first request that passes the checks; a malformed one
  // leaves it waiting. It goes back as a redirect with the state, the way a provider reports a
  // refusal to the client.
  if (deny_) {
    std::string location = redirect_uri + "?error=" + encode(deny_->first);
    if (deny_->second) location += "&error_description=" + encode(*deny_->second);
    location += "&state=" + state;
    deny_.reset();
    res.set_redirect(location, 302);
    return;
  }
  const std::string code = issue("code-");
  // Challenge and redirect address are kept under the code, because token must check both against
  // what the client sends later.
  codes_[code] = Grant{param("code_challenge"), redirect_uri};
  res.set_redirect(redirect_uri + "?code=" + code + "&state=" + state, 302);
}

void Identity::token(const httplib::Request& req, httplib::Response& res) {
  TokenFailure failure;
  int silent_seconds, delay_ms;
  {
    // The body is recorded first, so even a request that is scripted to fail shows up in
    // token_request_bodies. The settings are copied out so that the sleeps below run without the
    // lock and do not block other requests or setters.
    std::lock_guard lock(mutex_);
    token_bodies_.push_back(req.body);
    // A one-time failure wins over the standing one, and the exchange clears it in the same step,
    // so two requests at once cannot both take it.
    failure = failure_ != TokenFailure::none ? std::exchange(failure_, TokenFailure::none) : every_failure_;
    silent_seconds = silent_seconds_;
    delay_ms = token_delay_ms_;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
  // Silent and unavailable answer without looking at the body; the other scripted failures apply
  // to well-formed requests.
  if (failure == TokenFailure::silent) {
    std::this_thread::sleep_for(std::chrono::seconds(silent_seconds));
    res.status = 504;
    return;
  }
  if (failure == TokenFailure::unavailable) {
    res.status = 503;
    return res.set_content("the identity provider is down for maintenance", "text/plain");
  }
  const auto body = nlohmann::json::parse(req.body, nullptr, false);
  // A body that did not parse is not an object either, so it ends here. The header must match
  // exactly: a charset suffix is refused.
  if (!body.is_object() || req.get_header_value("Content-Type") != "application/json")
    return json_error(res, 400, "invalid_request", "expected a JSON object");
  // Missing and non-string values both read as empty. contains is asked first because [] on a
  // non-const object would insert the missing key.
  const auto text = [&](const char* key) {
    return body.contains(key) && body[key].is_string() ? body[key].get<std::string>() : std::string();
  };
  if (failure == TokenFailure::rejected) return json_error(res, 400, "invalid_grant", "scripted rejection");
  if (failure == TokenFailure::not_json) return res.set_content("<html>gateway error</html>", "text/html");
  // A well-formed answer whose access token has the wrong type, for testing how the client copes
  // with it.
  if (failure == TokenFailure::number_access)
    return res.set_content(R"({"access_token":42,"refresh_token":"rt-x"})", "application/json");

  // Held to the end, so looking up, using up and issuing tokens is one step for other requests.
  std::lock_guard lock(mutex_);
  if (text("client_id") != options_.client_id)
    return json_error(res, 401, "invalid_client", "unknown client");
  nlohmann::json answer;
  const std::string grant = text("grant_type");
  if (grant == "authorization_code") {
    const auto found = codes_.find(text("code"));
    if (found == codes_.end()) return json_error(res, 400, "invalid_grant", "unknown or used code");
    // Copied because the erase destroys the stored grant. The code is gone before the verifier is
    // checked, so a failed attempt uses it up as well.
    const Grant g = found->second;
    codes_.erase(found);
    if (challenge_of(text("code_verifier")) != g.challenge)
      return json_error(res, 400, "invalid_grant", "code verifier does not match");
    if (text("redirect_uri") != g.redirect_uri) return json_error(res, 400, "invalid_grant", "redirect_uri");
    answer["access_token"] = issue("at-");
    if (failure != TokenFailure::no_refresh) {
      answer["refresh_token"] = issue("rt-");
      refresh_tokens_.insert(answer["refresh_token"].get<std::string>());
    }
  } else if (grant == "refresh_token") {
    const std::string old = text("refresh_token");
    // Refused before anything changes: an unknown token or a missing device fact leaves the
    // refresh tokens as they were, and the client may try again.
    if (!refresh_tokens_.contains(old)) return json_error(res, 400, "invalid_grant", "unknown refresh token");
    for (const char* key : {"app_version", "arch", "device_id", "locale", "os"})
      if (text(key).empty()) return json_error(res, 400, "invalid_request", std::string("missing ") + key);
    answer["access_token"] = issue("at-");
    // With rotation the old token stops working and a new one is returned. Otherwise the answer
    // has no refresh token and the old one stays valid.
    if (rotate_ && failure != TokenFailure::no_refresh) {
      refresh_tokens_.erase(old);
      answer["refresh_token"] = issue("rt-");
      refresh_tokens_.insert(answer["refresh_token"].get<std::string>());
    }
  } else {
    return json_error(res, 400, "unsupported_grant_type", grant);
  }
  access_tokens_.insert(answer["access_token"].get<std::string>());
  answer["token_type"] = "Bearer";
  // This lifetime is told to the client but not enforced here; userinfo goes on accepting the
  // token.
  answer["expires_in"] = 3600;
  res.set_content(answer.dump(), "application/json");
}

void Identity::userinfo(const httplib::Request& req, httplib::Response& res) {
  const std::string header = req.get_header_value("Authorization");
  std::lock_guard lock(mutex_);
  // 7 is the length of "Bearer " with its blank; the rest must equal an issued token.
  if (header.rfind("Bearer ", 0) != 0 || !access_tokens_.contains(header.substr(7))) {
    res.status = 401;
    res.set_content(R"({"error":"invalid_token"})", "application/json");
    return;
  }
  if (userinfo_body_) return res.set_content(*userinfo_body_, "application/json");
  res.set_content(nlohmann::json{{"sub", "user-1"}, {"email", options_.email}}.dump(), "application/json");
}

// The body is sent as given, valid JSON or not, though only to a request with a valid token.
// nullopt brings back the default answer.
void Identity::set_userinfo_body(std::optional<std::string> body) {
  std::lock_guard lock(mutex_);
  userinfo_body_ = std::move(body);
}

// Holds a single failure, not a queue: a second call before the next token request replaces the
// first.
void Identity::fail_next_token(TokenFailure failure) {
  std::lock_guard lock(mutex_);
  failure_ = failure;
}
// Lasts until it is set back to none.
void Identity::fail_every_token(TokenFailure failure) {
  std::lock_guard lock(mutex_);
  every_failure_ = failure;
}
void Identity::set_rotation(bool rotate) {
  std::lock_guard lock(mutex_);
  rotate_ = rotate;
}
void Identity::set_forward_path(std::string path) {
  std::lock_guard lock(mutex_);
  options_.forward_path = std::move(path);
}
void Identity::deny_next_authorize(std::string error, std::optional<std::string> description) {
  std::lock_guard lock(mutex_);
  deny_.emplace(std::move(error), std::move(description));
}
// Makes a token usable for the refresh grant without a sign-in before it.
void Identity::add_refresh_token(const std::string& token) {
  std::lock_guard lock(mutex_);
  refresh_tokens_.insert(token);
}
bool Identity::refresh_token_valid(const std::string& token) const {
  std::lock_guard lock(mutex_);
  return refresh_tokens_.contains(token);
}
bool Identity::access_token_valid(const std::string& token) const {
  std::lock_guard lock(mutex_);
  return access_tokens_.contains(token);
}
// Returns a copy made under the lock, so the caller can read it while requests keep coming.
std::vector<std::string> Identity::token_request_bodies() const {
  std::lock_guard lock(mutex_);
  return token_bodies_;
}
int Identity::authorize_count() const {
  std::lock_guard lock(mutex_);
  return authorize_count_;
}
std::string Identity::last_authorize_error() const {
  std::lock_guard lock(mutex_);
  return last_authorize_error_;
}
// Applies to requests that read the setting afterwards; one already sleeping keeps its old delay.
void Identity::set_token_delay_ms(int ms) {
  std::lock_guard lock(mutex_);
  token_delay_ms_ = ms;
}
int Identity::authenticated_count() const {
  std::lock_guard lock(mutex_);
  return authenticated_count_;
}
void Identity::set_silent_seconds(int seconds) {
  std::lock_guard lock(mutex_);
  silent_seconds_ = seconds;
}

}  // namespace devservice
