// A window's first showing costs far more than later ones: the web process lays out and paints the
// page for the first time, loads its fonts and compiles its scripts. A warm-up does that work
// before the user asks for the window: the window is mapped far off screen and out of the window
// manager's hands (override-redirect: a manager places new windows on screen, frames them and gives
// them the focus, which would show them), its page is asked to draw what it shows when open (the
// page's own `window.__LEXORIN_WARM_UP__`, when it has one), and the window is hidden again. A real
// show meanwhile ends the warm-up first. Nothing else of the window changes: its focus hints stay
// as they are, since an unmanaged window is never given the focus, and a hint changed for the
// warm-up would outlast it (a window hidden by then keeps the hints the manager last read, and
// "do not focus at map" among them, until its next showing).
#include <memory>

#include "handles/glib.hpp"
#include "shell/gtk/core.hpp"
#include "shell/gtk/window_ref.hpp"

namespace lexorin::shell {

namespace {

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

// Called when the page has drawn and again at the time limit: the first call ends the warm-up.
void finish(const WindowRef& ref, bool) {
  NativeWindow* w = window_of(ref);
  if (w != nullptr && w->warming && w->warm_generation == ref.generation) end_warm_up(*w);
}

void start(const std::shared_ptr<WindowHost>& host, NativeWindow& w) {
  GtkWidget* widget = GTK_WIDGET(w.window);
  if (w.warming || gtk_widget_get_visible(widget)) return;
  w.warming = true;
  const unsigned generation = ++w.warm_generation;
  if (!gtk_widget_get_realized(widget)) gtk_widget_realize(widget);
  gtk_window_get_position(w.window, &w.held_x, &w.held_y);
  gdk_window_set_override_redirect(gtk_widget_get_window(widget), TRUE);
  gtk_window_move(w.window, kOffScreen, kOffScreen);
  gtk_widget_show(widget);
  wait_for_page(w, kWarmScript, kWarmLimitMs, WindowRef{host, w.label, generation}, finish);
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, WindowRef* ref) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  auto host = ref->host.lock();
  NativeWindow* w = window_of(*ref);
  g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(on_load_changed), ref);
  if (host && w != nullptr) start(host, *w);
}

}  // namespace

void warm_up_window(const std::shared_ptr<WindowHost>& host, NativeWindow& w) {
  if (!webkit_web_view_is_loading(w.view)) {
    start(host, w);
    return;
  }
  handles::connect_signal(w.view, "load-changed", on_load_changed,
                          std::make_unique<WindowRef>(WindowRef{host, w.label, 0}));
}

void end_warm_up(NativeWindow& w) {
  if (!w.warming) return;
  w.warming = false;
  hide_window(w);
  // Unmapped, so the window manager sees the change at the next showing.
  gdk_window_set_override_redirect(gtk_widget_get_window(GTK_WIDGET(w.window)), FALSE);
  gtk_window_move(w.window, w.held_x, w.held_y);
}

}  // namespace lexorin::shell
