#include "shell/gtk/webview/page_load.hpp"

#include <memory>

#include "handles/glib.hpp"

namespace lexorin::shell::webview {

namespace {

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, std::string* label) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  g_log("lexorin-shell", G_LOG_LEVEL_DEBUG, "page loaded: %s", label->c_str());
  // Once is enough: later loads are reloads of the same page.
  g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(on_load_changed), label);
}

}  // namespace

void log_page_load(WebKitWebView* view, const std::string& label) {
  handles::connect_signal(view, "load-changed", on_load_changed, std::make_unique<std::string>(label));
}

}  // namespace lexorin::shell::webview
