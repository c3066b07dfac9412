// Opens a URL in the desktop's default browser.
#include "platform/url_opener.hpp"

#include <gio/gio.h>

namespace lexorin::platform {

std::expected<void, std::string> open_url(const std::string& url) {
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) return {};
  std::string text = error != nullptr ? error->message : "no application to open the URL";
  if (error != nullptr) g_error_free(error);
  return std::unexpected(text);
}

}  // namespace lexorin::platform
