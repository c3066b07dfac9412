// Where the sign-in talks to: the identity provider, the desktop client's id
// and the web site that forwards the browser back to the loopback listener.
#pragma once

#include <string>

namespace lexorin::auth {

struct Endpoints {
  std::string identity_provider;  // https origin, no trailing slash
  std::string client_id;          // 32 ASCII letters and digits
  std::string web_site;           // https origin, no trailing slash
  std::string audience;           // the service's compiled-in default base URL

  std::string redirect_uri() const { return web_site + "/auth-forward"; }
  std::string confirmation_location() const { return web_site + "/authenticated"; }
  std::string authorize_endpoint() const { return identity_provider + "/authorize"; }
  std::string token_endpoint() const { return identity_provider + "/oauth/token"; }
  std::string userinfo_endpoint() const { return identity_provider + "/userinfo"; }
};

// The values built into the program. Nothing at run time changes them; tests
// hand their own `Endpoints` to `AuthState` instead.
const Endpoints& compiled_endpoints();

}  // namespace lexorin::auth
