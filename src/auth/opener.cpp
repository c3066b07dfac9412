// Opens the authorize URL in the desktop's default browser.
#include <gio/gio.h>

#include "auth/login.hpp"

namespace lexorin::auth {

Opener system_opener() {
  return [](const std::string& url) -> std::expected<void, std::string> {
    GError* error = nullptr;
    if (g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) return {};
    std::string text = error != nullptr ? error->message : "no application to open the URL";
    if (error != nullptr) g_error_free(error);
    return std::unexpected(text);
  };
}

}  // namespace lexorin::auth
