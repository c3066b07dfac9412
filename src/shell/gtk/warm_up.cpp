// A window's first showing costs far more than later ones: the web process lays out and paints the
// page for the first time, loads its fonts and compiles its scripts. A warm-up does that work
// before the user asks for the window: the window is mapped far off screen, refusing the focus and
// out of the window manager's hands (override-redirect: a manager places new windows on screen and
// frames them, which would show them), its page is asked to draw what it shows when open (the page's own
// `window.__LEXORIN_WARM_UP__`, when it has one), and the window is hidden again. A real show meanwhile ends
// the warm-up first.
#include <memory>

#include "shell/gtk/core.hpp"

namespace lexorin::shell {

namespace {

constexpr int kAway = -20000;
// The longest a warm-up keeps the window mapped: a page that never answers must not keep it.
constexpr guint kWarmLimitMs = 3000;

// Waits a moment for the page's warm-up function (a page may define it as it starts), runs it, and
// lets two frames paint what it left.
constexpr const char* kWarmScript = R"(
  const ready = () => typeof window.__LEXORIN_WARM_UP__ === "function";
  for (let i = 0; i < 50 && !ready(); ++i) await new Promise((done) => setTimeout(done, 20));
  if (ready()) await window.__LEXORIN_WARM_UP__();
  await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
  return true;)";

struct WarmRef {
  std::weak_ptr<WindowHost> host;
  std::string label;
  unsigned generation = 0;
};

NativeWindow* window_of(const WarmRef& ref) {
  auto host = ref.host.lock();
  if (!host || host->closed()) return nullptr;
  return host->find(ref.label);
}

void finish(const WarmRef& ref) {
  NativeWindow* w = window_of(ref);
  if (w != nullptr && w->warming && w->warm_generation == ref.generation) end_warm_up(*w);
}

void on_warmed(GObject* source, GAsyncResult* result, gpointer raw) {
  std::unique_ptr<WarmRef> ref(static_cast<WarmRef*>(raw));
  // A page that failed to answer has still been drawn.
  if (JSCValue* value =
          webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, nullptr))
    g_object_unref(value);
  finish(*ref);
}

gboolean on_warm_limit(gpointer raw) {
  finish(*static_cast<WarmRef*>(raw));
  return G_SOURCE_REMOVE;
}

void free_warm_ref(gpointer raw) { delete static_cast<WarmRef*>(raw); }

void start(const std::shared_ptr<WindowHost>& host, NativeWindow& w) {
  GtkWidget* widget = GTK_WIDGET(w.window);
  if (w.warming || gtk_widget_get_visible(widget)) return;
  w.warming = true;
  const unsigned generation = ++w.warm_generation;
  if (!gtk_widget_get_realized(widget)) gtk_widget_realize(widget);
  gtk_window_get_position(w.window, &w.warm_x, &w.warm_y);
  w.warm_accept_focus = gtk_window_get_accept_focus(w.window);
  w.warm_focus_on_map = gtk_window_get_focus_on_map(w.window);
  gtk_window_set_accept_focus(w.window, FALSE);
  gtk_window_set_focus_on_map(w.window, FALSE);
  gdk_window_set_override_redirect(gtk_widget_get_window(widget), TRUE);
  gtk_window_move(w.window, kAway, kAway);
  gtk_widget_show(widget);
  webkit_web_view_call_async_javascript_function(w.view, kWarmScript, -1, nullptr, nullptr, nullptr, nullptr,
                                                 on_warmed, new WarmRef{host, w.label, generation});
  g_timeout_add_full(G_PRIORITY_DEFAULT, kWarmLimitMs, on_warm_limit, new WarmRef{host, w.label, generation},
                     free_warm_ref);
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer raw) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  auto* ref = static_cast<WarmRef*>(raw);
  auto host = ref->host.lock();
  NativeWindow* w = window_of(*ref);
  g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(on_load_changed), raw);
  if (host && w != nullptr) start(host, *w);
}

}  // namespace

void warm_up_window(const std::shared_ptr<WindowHost>& host, NativeWindow& w) {
  if (!webkit_web_view_is_loading(w.view)) {
    start(host, w);
    return;
  }
  g_signal_connect_data(
      w.view, "load-changed", G_CALLBACK(on_load_changed), new WarmRef{host, w.label, 0},
      [](gpointer raw, GClosure*) { delete static_cast<WarmRef*>(raw); }, GConnectFlags(0));
}

void end_warm_up(NativeWindow& w) {
  if (!w.warming) return;
  w.warming = false;
  gtk_widget_hide(GTK_WIDGET(w.window));
  // Unmapped, so the window manager sees the change at the next showing.
  gdk_window_set_override_redirect(gtk_widget_get_window(GTK_WIDGET(w.window)), FALSE);
  gtk_window_move(w.window, w.warm_x, w.warm_y);
  gtk_window_set_accept_focus(w.window, w.warm_accept_focus);
  gtk_window_set_focus_on_map(w.window, w.warm_focus_on_map);
}

}  // namespace lexorin::shell
