// Reports when a window's page has loaded, on the "lexorin-shell" debug log
// (G_MESSAGES_DEBUG=lexorin-shell), which the desktop benchmark reads for its start-up figure.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace lexorin::shell::webview {

void log_page_load(WebKitWebView* view, const std::string& label);

}  // namespace lexorin::shell::webview
