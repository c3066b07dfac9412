// Opens a URL in the desktop's default browser.
#include "platform/url_opener.hpp"

#include <gio/gio.h>

#include "handles/glib.hpp"

namespace lexorin::platform {

std::expected<void, std::string> open_url(const std::string& url) {
  GError* raw = nullptr;
  if (g_app_info_launch_default_for_uri(url.c_str(), nullptr, &raw)) return {};
  const handles::GErrorPtr error(raw);
  return std::unexpected(error ? std::string(error->message) : std::string("no application to open the URL"));
}

}  // namespace lexorin::platform
