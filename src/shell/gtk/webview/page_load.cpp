#include "shell/gtk/webview/page_load.hpp"

namespace lexorin::shell::webview {

namespace {

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer label) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  g_log("lexorin-shell", G_LOG_LEVEL_DEBUG, "page loaded: %s", static_cast<const char*>(label));
  // Once is enough: later loads are reloads of the same page.
  g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(on_load_changed), label);
}

}  // namespace

void log_page_load(WebKitWebView* view, const std::string& label) {
  g_signal_connect_data(
      view, "load-changed", G_CALLBACK(on_load_changed), g_strdup(label.c_str()),
      [](gpointer data, GClosure*) { g_free(data); }, static_cast<GConnectFlags>(0));
}

}  // namespace lexorin::shell::webview
