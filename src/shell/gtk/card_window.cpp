// Windows whose transparent page draws one rounded card. A compositing
// manager blends their clear areas with what lies behind; without one X shows
// those areas black. So, while the screen is not composited, the window is cut
// (X Shape) to the card and its corner handles, and a show keeps it cut to
// nothing until the page has painted what the show is for (meanwhile it is kept
// off screen, and moves and position reads apply to the place it will be
// revealed at). In both cases only the card and its handles take the pointer
// (the input shape): a press in the clear margin goes to the window behind.
#include <cmath>

#include "handles/glib.hpp"
#include "handles/owned.hpp"
#include "shell/gtk/card_shape.hpp"
#include "shell/gtk/core.hpp"
#include "shell/gtk/window_ref.hpp"

namespace lexorin::shell {

namespace {

// The longest a show waits for the page: a page that never settles must not leave the window unseen.
constexpr guint kRevealLimitMs = 1000;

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

bool composited(NativeWindow& w) {
  return gdk_screen_is_composited(gtk_widget_get_screen(GTK_WIDGET(w.window)));
}

using RegionPtr = handles::Owned<cairo_region_t, cairo_region_destroy>;

// The card and its handles as a region of the window; empty while `empty` holds.
RegionPtr card_region(NativeWindow& w, bool empty) {
  RegionPtr region(cairo_region_create());
  if (empty) return region;
  const CardShape& card = *w.card;
  const auto rects = card_with_handles(
      gtk_widget_get_allocated_width(GTK_WIDGET(w.window)),
      gtk_widget_get_allocated_height(GTK_WIDGET(w.window)), static_cast<int>(std::lround(card.inset)),
      static_cast<int>(std::lround(card.radius)), static_cast<int>(std::lround(card.handle)));
  for (const auto& r : rects) {
    const cairo_rectangle_int_t rect{r.x, r.y, r.width, r.height};
    cairo_region_union_rectangle(region.get(), &rect);
  }
  return region;
}

void apply_shape(NativeWindow& w) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w.window));
  if (gdk == nullptr || !w.card) return;
  const RegionPtr region = card_region(w, w.revealing);
  if (composited(w)) {
    gdk_window_shape_combine_region(gdk, nullptr, 0, 0);
  } else {
    // Newly shown parts keep what was on screen until the page's pixels arrive, instead of the
    // window's background, which X shows black.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gdk_window_set_background_pattern(gdk, nullptr);
    G_GNUC_END_IGNORE_DEPRECATIONS
    gdk_window_shape_combine_region(gdk, region.get(), 0, 0);
  }
  gdk_window_input_shape_combine_region(gdk, region.get(), 0, 0);
}

// Called when the page has settled and again at the time limit: the first call reveals.
void reveal(const WindowRef& ref) {
  NativeWindow* w = window_of(ref);
  if (w == nullptr || !w->revealing || w->reveal_generation != ref.generation) return;
  w->revealing = false;
  gtk_window_move(w->window, w->held_x, w->held_y);
  apply_shape(*w);
}

void reshape(const WindowRef* ref) {
  if (NativeWindow* w = window_of(*ref)) apply_shape(*w);
}

void on_size_allocate(GtkWidget*, GdkRectangle*, WindowRef* ref) { reshape(ref); }
void on_realize(GtkWidget*, WindowRef* ref) { reshape(ref); }
void on_composited_changed(GdkScreen*, WindowRef* ref) { reshape(ref); }

}  // namespace

void install_card_shape(const std::shared_ptr<WindowHost>& host, NativeWindow& w) {
  if (!w.card) return;
  GtkWidget* widget = GTK_WIDGET(w.window);
  const auto ref = [&] { return std::make_unique<WindowRef>(WindowRef{host, w.label, 0}); };
  handles::connect_signal(widget, "size-allocate", on_size_allocate, ref());
  handles::connect_signal(widget, "realize", on_realize, ref(), G_CONNECT_AFTER);
  // The screen outlives the window: the handler finds the window by label and does nothing once it is gone.
  handles::connect_signal(gtk_widget_get_screen(widget), "composited-changed", on_composited_changed, ref());
}

void move_window(NativeWindow& w, int x, int y) {
  if (w.warming || w.revealing) {
    w.held_x = x;
    w.held_y = y;
    return;
  }
  gtk_window_move(w.window, x, y);
}

void window_position(NativeWindow& w, int& x, int& y) {
  if (w.warming || w.revealing) {
    x = w.held_x;
    y = w.held_y;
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
  gtk_window_get_position(w.window, &w.held_x, &w.held_y);
  gtk_window_move(w.window, kOffScreen, kOffScreen);
  gtk_widget_show(widget);
  wait_for_page(w, kSettledScript, kRevealLimitMs, WindowRef{host, w.label, generation}, reveal);
}

}  // namespace lexorin::shell
