// Opens the authorize URL in the desktop's default browser.
#include "auth/login.hpp"
#include "platform/url_opener.hpp"

namespace lexorin::auth {

Opener system_opener() {
  return [](const std::string& url) { return platform::open_url(url); };
}

}  // namespace lexorin::auth
