// Windows whose transparent page draws one rounded card. A compositing
// manager blends their clear areas with what lies behind; without one X shows
// those areas black. So, while the screen is not composited, the window is cut
// (X Shape) to the card, and a show keeps it cut to nothing until the page has
// painted what the show is for (meanwhile it is kept off screen, and moves and
// position reads apply to the place it will be revealed at). With a compositor
// nothing of this applies.
#include <cmath>

#include "shell/gtk/card_shape.hpp"
#include "shell/gtk/core.hpp"

namespace lexorin::shell {

namespace {

// The longest a show waits for the page: a page that never settles must not leave the window unseen.
constexpr guint kRevealLimitMs = 1000;
constexpr int kAway = -20000;

// Resolves once the page has answered the show: its next change (or none within 300 ms), the
// entrance animations that change started, and two frames to paint the result.
constexpr const char* kSettledScript = R"(
  await new Promise((done) => {
    const stop = () => { observer.disconnect(); clearTimeout(timer); done(); };
    const observer = new MutationObserver(stop);
    const timer = setTimeout(stop, 300);
    observer.observe(document, {subtree: true, childList: true, attributes: true, characterData: true});
  });
  const ending = document.getAnimations().filter((a) => a.effect?.getComputedTiming().endTime !== Infinity);
  await Promise.all(ending.map((a) => a.finished.catch(() => null)));
  await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
  return true;)";

struct CardRef {
  std::weak_ptr<WindowHost> host;
  std::string label;
  unsigned generation = 0;
};

bool composited(NativeWindow& w) {
  return gdk_screen_is_composited(gtk_widget_get_screen(GTK_WIDGET(w.window)));
}

void apply_shape(NativeWindow& w) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w.window));
  if (gdk == nullptr || !w.card) return;
  if (composited(w)) {
    gdk_window_shape_combine_region(gdk, nullptr, 0, 0);
    return;
  }
  // Newly shown parts keep what was on screen until the page's pixels arrive, instead of the
  // window's background, which X shows black.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gdk_window_set_background_pattern(gdk, nullptr);
  G_GNUC_END_IGNORE_DEPRECATIONS
  cairo_region_t* region = cairo_region_create();
  if (!w.revealing) {
    const auto rows = rounded_card(gtk_widget_get_allocated_width(GTK_WIDGET(w.window)),
                                   gtk_widget_get_allocated_height(GTK_WIDGET(w.window)),
                                   static_cast<int>(std::lround(w.card->inset)),
                                   static_cast<int>(std::lround(w.card->radius)));
    for (const auto& row : rows) {
      const cairo_rectangle_int_t rect{row.x, row.y, row.width, row.height};
      cairo_region_union_rectangle(region, &rect);
    }
  }
  gdk_window_shape_combine_region(gdk, region, 0, 0);
  cairo_region_destroy(region);
}

NativeWindow* window_of(const CardRef& ref) {
  auto host = ref.host.lock();
  if (!host || host->closed()) return nullptr;
  return host->find(ref.label);
}

void reveal(const CardRef& ref) {
  NativeWindow* w = window_of(ref);
  if (w == nullptr || !w->revealing || w->reveal_generation != ref.generation) return;
  w->revealing = false;
  gtk_window_move(w->window, w->reveal_x, w->reveal_y);
  apply_shape(*w);
}

void on_settled(GObject* source, GAsyncResult* result, gpointer raw) {
  std::unique_ptr<CardRef> ref(static_cast<CardRef*>(raw));
  // A page that failed to answer is revealed all the same.
  if (JSCValue* value =
          webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, nullptr))
    g_object_unref(value);
  reveal(*ref);
}

gboolean on_reveal_limit(gpointer raw) {
  reveal(*static_cast<CardRef*>(raw));
  return G_SOURCE_REMOVE;
}

void free_card_ref(gpointer raw) { delete static_cast<CardRef*>(raw); }
void free_card_closure(gpointer raw, GClosure*) { delete static_cast<CardRef*>(raw); }

void on_size_allocate(GtkWidget*, GdkRectangle*, gpointer raw) {
  if (NativeWindow* w = window_of(*static_cast<CardRef*>(raw))) apply_shape(*w);
}

void on_composited_changed(GdkScreen*, gpointer raw) {
  if (NativeWindow* w = window_of(*static_cast<CardRef*>(raw))) apply_shape(*w);
}

void on_realize(GtkWidget*, gpointer raw) { on_size_allocate(nullptr, nullptr, raw); }

}  // namespace

void install_card_shape(const std::shared_ptr<WindowHost>& host, NativeWindow& w) {
  if (!w.card) return;
  GtkWidget* widget = GTK_WIDGET(w.window);
  g_signal_connect_data(widget, "size-allocate", G_CALLBACK(on_size_allocate), new CardRef{host, w.label, 0},
                        free_card_closure, GConnectFlags(0));
  g_signal_connect_data(widget, "realize", G_CALLBACK(on_realize), new CardRef{host, w.label, 0},
                        free_card_closure, G_CONNECT_AFTER);
  // The screen outlives the window: the handler finds the window by label and does nothing once it is gone.
  g_signal_connect_data(gtk_widget_get_screen(widget), "composited-changed",
                        G_CALLBACK(on_composited_changed), new CardRef{host, w.label, 0}, free_card_closure,
                        GConnectFlags(0));
}

void move_window(NativeWindow& w, int x, int y) {
  if (w.warming) {
    w.warm_x = x;
    w.warm_y = y;
    return;
  }
  if (w.revealing) {
    w.reveal_x = x;
    w.reveal_y = y;
    return;
  }
  gtk_window_move(w.window, x, y);
}

void window_position(NativeWindow& w, int& x, int& y) {
  if (w.warming) {
    x = w.warm_x;
    y = w.warm_y;
    return;
  }
  if (w.revealing) {
    x = w.reveal_x;
    y = w.reveal_y;
    return;
  }
  gtk_window_get_position(w.window, &x, &y);
}

void show_window(const std::shared_ptr<WindowHost>& host, NativeWindow& w) {
  end_warm_up(w);
  GtkWidget* widget = GTK_WIDGET(w.window);
  if (!w.card || gtk_widget_get_visible(widget) || composited(w)) {
    gtk_widget_show(widget);
    return;
  }
  const unsigned generation = ++w.reveal_generation;
  w.revealing = true;
  if (!gtk_widget_get_realized(widget)) gtk_widget_realize(widget);
  apply_shape(w);
  // Mapped far off screen: the window manager's frame around a new window shows black for a moment
  // before it takes the window's shape. The window comes to its place when revealed.
  gtk_window_get_position(w.window, &w.reveal_x, &w.reveal_y);
  gtk_window_move(w.window, kAway, kAway);
  gtk_widget_show(widget);
  webkit_web_view_call_async_javascript_function(w.view, kSettledScript, -1, nullptr, nullptr, nullptr,
                                                 nullptr, on_settled, new CardRef{host, w.label, generation});
  g_timeout_add_full(G_PRIORITY_DEFAULT, kRevealLimitMs, on_reveal_limit,
                     new CardRef{host, w.label, generation}, free_card_ref);
}

}  // namespace lexorin::shell
