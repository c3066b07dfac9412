// Opening a URL in the desktop's default browser.
#pragma once

#include <expected>
#include <string>

namespace lexorin::platform {

// Hands `url` to the desktop's default handler; the error is the desktop's reason.
std::expected<void, std::string> open_url(const std::string& url);

}  // namespace lexorin::platform
