// The fake identity provider and the web site's sign-in pages, for tests and
// demo runs: "/authorize", "/oauth/token", "/userinfo", "/auth-forward" and
// "/authenticated" on one cpp-httplib server.
#pragma once

#include <httplib.h>

#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace devservice {

struct IdentityOptions {
  std::string client_id = "LxD3sk7qPz4WmN8aRt2VbY6cHf0JgE5u";
  std::string audience = "https://api.lexorin.app";
  int callback_port = 12649;       // where "/auth-forward" sends the browser
  std::string forward_path = "/";  // and on which path; the web site chooses it
  std::string email = "ada@example.com";
};

// Scripted answers of the token endpoint (the next request of either grant).
enum class TokenFailure {
  none,
  rejected,       // 400 with a JSON error body
  not_json,       // 200 with a body that is not JSON
  number_access,  // 200 with a number as access token
  no_refresh,     // 200 without a refresh token
  silent,         // never answers within the client's patience (sleeps)
  unavailable,    // 503 with a text body, as a provider that is down
};

class Identity {
 public:
  explicit Identity(IdentityOptions options);
  // Adds the routes to `server`; `self_base` is "http://127.0.0.1:<port>".
  void install(httplib::Server& server, const std::string& self_base);

  // Scripting and inspection for tests (thread-safe).
  void fail_next_token(TokenFailure failure);
  // The same answer to every token request from now on (none: normal answers again).
  void fail_every_token(TokenFailure failure);
  void set_rotation(bool rotate);
  // The path on the listener that "/auth-forward" sends the browser to.
  void set_forward_path(std::string path);
  // Makes "/authorize" answer with an error redirect instead of a code.
  void deny_next_authorize(std::string error, std::optional<std::string> description);
  // Refresh tokens the provider accepts; tests seed one to simulate an earlier sign-in.
  void add_refresh_token(const std::string& token);
  bool refresh_token_valid(const std::string& token) const;
  // Whether the token endpoint issued this access token.
  bool access_token_valid(const std::string& token) const;
  std::vector<std::string> token_request_bodies() const;
  int authorize_count() const;
  std::string last_authorize_error() const;
  // Seconds a "silent" answer waits before it gives up.
  void set_silent_seconds(int seconds);
  // Delays every token answer, so that concurrent refreshes overlap.
  void set_token_delay_ms(int ms);
  int authenticated_count() const;
  // Replaces the body of "/userinfo" answers to a valid token (none: the normal record).
  void set_userinfo_body(std::optional<std::string> body);

 private:
  struct Grant {
    std::string challenge;
    std::string redirect_uri;
  };
  std::string issue(const std::string& prefix);
  void authorize(const httplib::Request& req, httplib::Response& res);
  void token(const httplib::Request& req, httplib::Response& res);
  void userinfo(const httplib::Request& req, httplib::Response& res);

  IdentityOptions options_;
  std::string self_base_;
  mutable std::mutex mutex_;
  int counter_ = 0;
  int authorize_count_ = 0;
  int silent_seconds_ = 40;
  int token_delay_ms_ = 0;
  int authenticated_count_ = 0;
  std::optional<std::string> userinfo_body_;
  bool rotate_ = true;
  TokenFailure failure_ = TokenFailure::none;
  TokenFailure every_failure_ = TokenFailure::none;
  std::optional<std::pair<std::string, std::optional<std::string>>> deny_;
  std::string last_authorize_error_;
  std::map<std::string, Grant> codes_;
  std::set<std::string> refresh_tokens_;
  std::set<std::string> access_tokens_;
  std::vector<std::string> token_bodies_;
};

}  // namespace devservice
