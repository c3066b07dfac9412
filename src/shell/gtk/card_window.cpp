// Windows whose transparent page draws one rounded card. A compositing
// manager blends their clear areas with what lies behind; without one X shows
// those areas black, so while the screen is not composited the window is cut
// (X Shape) to the card and its corner handles. A show maps the window in place
// with its page's pixels kept off it until the page has painted what the show
// is for, so that the first thing seen is the new content, never what the
// window held when it was last hidden: with a compositor the window is then
// wholly clear, and without one it is cut to nothing meanwhile. In both cases
// only the card and its handles take the pointer (the input shape): a press in
// the clear margin goes to the window behind.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "handles/glib.hpp"
#include "handles/owned.hpp"
#include "shell/gtk/card_shape.hpp"
#include "shell/gtk/core.hpp"
#include "shell/gtk/window_ref.hpp"

namespace lexorin::shell {

namespace {

// The longest a show waits for the page: a page that never answers must not leave the window unseen.
constexpr guint kRevealLimitMs = 1000;

// Resolves once the page has painted the content of this showing. A page still starting defines
// its reveal function a moment later (and then takes the showing's content itself): it is waited
// for, as the warm-up waits for its own; a page without one has only its next frames to wait for.
// The page is told whether an entry animation can be seen at all: only a compositing manager
// blends a window in.
constexpr const char* kRevealScript = R"(
  const ready = () => typeof window.__LEXORIN_REVEAL__ === "function";
  for (let i = 0; i < 50 && !ready(); ++i) await new Promise((done) => setTimeout(done, 20));
  if (ready()) await window.__LEXORIN_REVEAL__(%s);
  else await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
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
  // A compositing manager is not told of every change of a shape (xcompmgr keeps the one it saw
  // at the map): with one the window is never cut.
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

// Whether the page's pixels reach the window.
void show_page(NativeWindow& w, bool shown) { gtk_widget_set_opacity(GTK_WIDGET(w.view), shown ? 1.0 : 0.0); }

// What the page's view draws now, at a quarter of its size. Its pixels reach this process after the
// page has painted them, and until they do the view draws what it held when the window was hidden.
std::vector<std::uint32_t> view_pixels(NativeWindow& w) {
  GtkWidget* view = GTK_WIDGET(w.view);
  const int width = std::max(1, gtk_widget_get_allocated_width(view) / 4);
  const int height = std::max(1, gtk_widget_get_allocated_height(view) / 4);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, 0.25, 0.25);
  const double opacity = gtk_widget_get_opacity(view);
  gtk_widget_set_opacity(view, 1.0);
  gtk_widget_draw(view, cr);
  gtk_widget_set_opacity(view, opacity);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  const auto* data = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(surface));
  const int stride = cairo_image_surface_get_stride(surface) / 4;
  std::vector<std::uint32_t> pixels;
  pixels.reserve(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) pixels.insert(pixels.end(), data + y * stride, data + y * stride + width);
  cairo_surface_destroy(surface);
  return pixels;
}

// The window comes into sight, with the page's pixels when they are this showing's (`fresh`).
void uncover(NativeWindow& w, bool fresh) {
  if (fresh) show_page(w, true);
  if (!w.revealing) return;
  w.revealing = false;
  if (!fresh) show_page(w, false);
  apply_shape(w);
  // Painted now rather than at the next frame: until it is, the newly shown card keeps what the
  // screen held there.
  if (fresh && !composited(w)) {
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w.window));
    gdk_window_invalidate_rect(gdk, nullptr, TRUE);
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gdk_window_process_updates(gdk, TRUE);
    G_GNUC_END_IGNORE_DEPRECATIONS
  }
}

// After the page has said it painted: its pixels count as this showing's once the view draws
// something else than it held when the window was hidden, or after a while (the same content).
constexpr guint kFreshPollMs = 8;
constexpr gint64 kSameContentUs = 150'000;

struct FreshPoll {
  WindowRef ref;
  gint64 until;
};

gboolean poll_fresh(gpointer raw) {
  const auto* poll = static_cast<const FreshPoll*>(raw);
  NativeWindow* w = window_of(poll->ref);
  if (w == nullptr || w->reveal_generation != poll->ref.generation) return G_SOURCE_REMOVE;
  if (g_get_monotonic_time() < poll->until && view_pixels(*w) == w->hidden_pixels) return G_SOURCE_CONTINUE;
  uncover(*w, true);
  return G_SOURCE_REMOVE;
}

// Called when the page has painted (answered) and at the time limit, in either order. The limit
// brings the window into sight without the page's pixels; they come with the answer, however late.
// Without a compositor the shape reveals the window; with one, the page's pixels alone (the
// window is wholly clear without them).
void reveal(const WindowRef& ref, bool answered) {
  NativeWindow* w = window_of(ref);
  if (w == nullptr || w->reveal_generation != ref.generation) return;
  if (!answered) {
    uncover(*w, false);
    return;
  }
  // The page's pixels and its answer come over one channel, those it sent first first: looked at
  // at once, they are most often there already.
  auto poll = std::make_unique<FreshPoll>(FreshPoll{ref, g_get_monotonic_time() + kSameContentUs});
  if (poll_fresh(poll.get()) == G_SOURCE_REMOVE) return;
  g_timeout_add_full(G_PRIORITY_DEFAULT, kFreshPollMs, poll_fresh, poll.release(),
                     [](gpointer raw) { delete static_cast<FreshPoll*>(raw); });
}

void reshape(const WindowRef* ref) {
  if (NativeWindow* w = window_of(*ref)) apply_shape(*w);
}

// Each drawing of the window starts from clear pixels: the page draws only where it is not
// transparent, and under a compositor what lay there before (the last opening, as the window was
// hidden) would show through the page's clear and half-faded parts.
gboolean on_draw(GtkWidget*, cairo_t* cr, WindowRef*) {
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgba(cr, 0, 0, 0, 0);
  cairo_paint(cr);
  cairo_restore(cr);
  return FALSE;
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
  handles::connect_signal(widget, "draw", on_draw, ref());
  handles::connect_signal(widget, "realize", on_realize, ref(), G_CONNECT_AFTER);
  // The screen outlives the window: the handler finds the window by label and does nothing once it is gone.
  handles::connect_signal(gtk_widget_get_screen(widget), "composited-changed", on_composited_changed, ref());
}

void move_window(NativeWindow& w, int x, int y) {
  if (w.warming) {
    w.held_x = x;
    w.held_y = y;
    return;
  }
  gtk_window_move(w.window, x, y);
}

void window_position(NativeWindow& w, int& x, int& y) {
  if (w.warming) {
    x = w.held_x;
    y = w.held_y;
    return;
  }
  gtk_window_get_position(w.window, &x, &y);
}

void show_window(const std::shared_ptr<WindowHost>& host, NativeWindow& w) {
  end_warm_up(w);
  GtkWidget* widget = GTK_WIDGET(w.window);
  if (!w.card || gtk_widget_get_visible(widget)) {
    gtk_widget_show(widget);
    return;
  }
  const unsigned generation = ++w.reveal_generation;
  w.revealing = true;
  if (!gtk_widget_get_realized(widget)) gtk_widget_realize(widget);
  // Cut before the map, so that the window manager frames it cut too: mapped in place, it
  // appears by a change of its shape alone, or with a compositor of its page's opacity.
  apply_shape(w);
  if (composited(w)) show_page(w, false);
  gtk_widget_show(widget);
  w.hidden_pixels = view_pixels(w);
  const handles::GCharPtr script(g_strdup_printf(kRevealScript, composited(w) ? "true" : "false"));
  wait_for_page(w, script.get(), kRevealLimitMs, WindowRef{host, w.label, generation}, reveal);
}

}  // namespace lexorin::shell
