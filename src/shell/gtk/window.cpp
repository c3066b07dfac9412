// The Window operations: each runs on the main thread and returns its answer.
#include "shell/window.hpp"

#include <gdk/gdkx.h>

#include <cmath>

#include "shell/gtk/core.hpp"

namespace lexorin::shell {

namespace {

using Ok = WindowResult<void>;

// Never below 1, because set_position and set_size divide by the result.
int scale_of(NativeWindow& w) { return std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(w.window))); }

// GDK gives monitor geometry in logical pixels, while Monitor carries physical ones, so place and
// size are both multiplied by the monitor's own scale. A monitor of 1920 by 1080 at x 1920 with
// scale 2 becomes 3840 by 2160 at x 3840. The pointer must not be null.
Monitor to_monitor(GdkMonitor* monitor) {
  GdkRectangle g;
  gdk_monitor_get_geometry(monitor, &g);
  const int scale = std::max(1, gdk_monitor_get_scale_factor(monitor));
  // GDK returns null for a model it does not know; that becomes an empty name.
  const char* model = gdk_monitor_get_model(monitor);
  return Monitor{model != nullptr ? model : "",
                 {g.x * scale, g.y * scale},
                 {static_cast<std::uint32_t>(g.width * scale), static_cast<std::uint32_t>(g.height * scale)},
                 static_cast<double>(scale)};
}

// A window that is not realized has no GdkWindow to locate, so the display's first monitor stands
// in for it. Null means that the display has no monitor at all, which callers have to handle.
GdkMonitor* monitor_of(NativeWindow& w) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(w.window));
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w.window));
  if (gdk != nullptr) return gdk_display_get_monitor_at_window(display, gdk);
  return gdk_display_get_n_monitors(display) > 0 ? gdk_display_get_monitor(display, 0) : nullptr;
}

// The window's frame in logical pixels: the frame extents when the window
// manager has framed it, else what GTK knows of the client area.
GdkRectangle outer_frame(NativeWindow& w) {
  GdkRectangle r{0, 0, 0, 0};
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w.window));
  // The frame extents count only for a decorated window that is really on screen. During a warm-up
  // the window is drawn off screen, so its extents would give that place instead of the window's
  // own.
  if (gdk != nullptr && gtk_widget_get_visible(GTK_WIDGET(w.window)) && !w.warming &&
      gtk_window_get_decorated(w.window)) {
    gdk_window_get_frame_extents(gdk, &r);
    return r;
  }
  window_position(w, r.x, r.y);
  // This size leaves out the window manager's title bar and borders.
  gtk_window_get_size(w.window, &r.width, &r.height);
  return r;
}

}  // namespace

// A window that the user may not resize is pinned by equal minimum and
// maximum sizes, which the program moves along with each size it sets.
void apply_size(NativeWindow& w, int width, int height) {
  // GTK takes only positive sizes, and the division in set_size can give 0: a physical width of 1
  // at scale 2 arrives here as 0 and becomes 1.
  width = std::max(1, width);
  height = std::max(1, height);
  if (!w.resizable) {
    GdkGeometry geometry{};
    geometry.min_width = geometry.max_width = width;
    geometry.min_height = geometry.max_height = height;
    // GTK reads only the limits whose flags are given, so both are named. A size of 400 by 300
    // then allows exactly 400 by 300.
    gtk_window_set_geometry_hints(w.window, nullptr, &geometry,
                                  static_cast<GdkWindowHints>(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
  }
  gtk_window_resize(w.window, width, height);
}

namespace {}  // namespace

// A Window holds the host and a label, not the native window. Each operation passes the label to
// the host, which hands the matching NativeWindow to the lambda, so no pointer to it is kept
// between calls.
Window::Window(std::shared_ptr<WindowHost> host, std::string label)
    : host_(std::move(host)), label_(std::move(label)) {}

Ok Window::show() const {
  return host_->with<void>(label_, [this](NativeWindow& w) -> Ok {
    show_window(host_, w);
    return {};
  });
}

Ok Window::hide() const {
  return host_->with<void>(label_, [](NativeWindow& w) -> Ok {
    end_warm_up(w);
    gtk_widget_hide(GTK_WIDGET(w.window));
    return {};
  });
}

Ok Window::set_focus() const {
  return host_->with<void>(label_, [](NativeWindow& w) -> Ok {
    // Presenting shows the window: not where a warm-up keeps it.
    end_warm_up(w);
    // A stale timestamp makes the window manager refuse the focus once
    // another client has had it; ask the server for the current time.
    if (!gtk_widget_get_realized(GTK_WIDGET(w.window))) gtk_widget_realize(GTK_WIDGET(w.window));
    // The realize call above is what gives the widget its GdkWindow; without one there is nothing
    // to ask the server through. On a display that is not X11, GDK_CURRENT_TIME stays in use.
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w.window));
    guint32 time = GDK_CURRENT_TIME;
    if (gdk != nullptr && GDK_IS_X11_WINDOW(gdk)) time = gdk_x11_get_server_time(gdk);
    gtk_window_present_with_time(w.window, time);
    return {};
  });
}

Ok Window::warm_up() const {
  return host_->with<void>(label_, [this](NativeWindow& w) -> Ok {
    warm_up_window(host_, w);
    return {};
  });
}

Ok Window::center() const {
  return host_->with<void>(label_, [](NativeWindow& w) -> Ok {
    GdkMonitor* monitor = monitor_of(w);
    if (monitor == nullptr) return std::unexpected(std::string("no monitor"));
    GdkRectangle area;
    // The work area leaves out panels and docks, and it is in logical pixels like the window's
    // size, so no scale enters. In an area of 1920 by 1050 at (0, 30), a window of 400 by 300 goes
    // to (760, 405). A window wider than the area sticks out equally on both sides.
    gdk_monitor_get_workarea(monitor, &area);
    int width = 0, height = 0;
    gtk_window_get_size(w.window, &width, &height);
    move_window(w, area.x + (area.width - width) / 2, area.y + (area.height - height) / 2);
    return {};
  });
}

Ok Window::set_position(PhysicalPosition p) const {
  return host_->with<void>(label_, [p](NativeWindow& w) -> Ok {
    const int scale = scale_of(w);
    // Whole-number division drops the fraction towards zero: at scale 2, both 100 and 101 become
    // 50, and -101 becomes -50.
    move_window(w, p.x / scale, p.y / scale);
    return {};
  });
}

Ok Window::set_position(LogicalPosition p) const {
  return host_->with<void>(label_, [p](NativeWindow& w) -> Ok {
    // Logical values need no scale, only rounding to the nearest pixel, with halves going away
    // from zero: 10.5 becomes 11 and -10.5 becomes -11.
    move_window(w, static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y)));
    return {};
  });
}

Ok Window::set_size(PhysicalSize s) const {
  return host_->with<void>(label_, [s](NativeWindow& w) -> Ok {
    const int scale = scale_of(w);
    // At scale 2, 801 by 601 becomes 400 by 300. A value too large for an int turns negative in
    // the cast, and apply_size then raises it to 1.
    apply_size(w, static_cast<int>(s.width) / scale, static_cast<int>(s.height) / scale);
    return {};
  });
}

Ok Window::set_size(LogicalSize s) const {
  return host_->with<void>(label_, [s](NativeWindow& w) -> Ok {
    apply_size(w, static_cast<int>(std::lround(s.width)), static_cast<int>(std::lround(s.height)));
    return {};
  });
}

Ok Window::close() const {
  return host_->with<void>(label_, [](NativeWindow& w) -> Ok {
    // This only asks for the close, as the title bar's button does: a delete-event handler may
    // still refuse it. Success here does not mean that the window has gone.
    gtk_window_close(w.window);
    return {};
  });
}

WindowResult<bool> Window::is_visible() const {
  return host_->with<bool>(label_, [](NativeWindow& w) -> WindowResult<bool> {
    // A window drawn off screen for its warm-up is not shown to anyone.
    return gtk_widget_get_visible(GTK_WIDGET(w.window)) && !w.warming;
  });
}

WindowResult<bool> Window::is_focused() const {
  return host_->with<bool>(label_, [](NativeWindow& w) -> WindowResult<bool> {
    // The first two tests are those of is_visible, so a window that does not count as visible
    // never counts as focused.
    return gtk_widget_get_visible(GTK_WIDGET(w.window)) && !w.warming && gtk_window_is_active(w.window);
  });
}

WindowResult<PhysicalPosition> Window::outer_position() const {
  return host_->with<PhysicalPosition>(label_, [](NativeWindow& w) -> WindowResult<PhysicalPosition> {
    const int scale = scale_of(w);
    const GdkRectangle r = outer_frame(w);
    // outer_frame answers in logical pixels; at scale 2 a frame at (50, 30) is reported as (100,
    // 60).
    return PhysicalPosition{r.x * scale, r.y * scale};
  });
}

WindowResult<PhysicalSize> Window::outer_size() const {
  return host_->with<PhysicalSize>(label_, [](NativeWindow& w) -> WindowResult<PhysicalSize> {
    const int scale = scale_of(w);
    const GdkRectangle r = outer_frame(w);
    return PhysicalSize{static_cast<std::uint32_t>(r.width * scale),
                        static_cast<std::uint32_t>(r.height * scale)};
  });
}

WindowResult<double> Window::scale_factor() const {
  return host_->with<double>(
      label_, [](NativeWindow& w) -> WindowResult<double> { return static_cast<double>(scale_of(w)); });
}

WindowResult<PhysicalPosition> Window::cursor_position() const {
  return host_->with<PhysicalPosition>(label_, [](NativeWindow& w) -> WindowResult<PhysicalPosition> {
    GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(GTK_WIDGET(w.window)));
    GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
    if (pointer == nullptr) return std::unexpected(std::string("no pointer"));
    int x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    // The pointer's place comes in logical pixels of the whole screen, not relative to the window.
    // It is multiplied by this window's scale, whichever monitor the pointer is on.
    const int scale = scale_of(w);
    return PhysicalPosition{x * scale, y * scale};
  });
}

WindowResult<std::optional<Monitor>> Window::current_monitor() const {
  return host_->with<std::optional<Monitor>>(label_,
                                             [](NativeWindow& w) -> WindowResult<std::optional<Monitor>> {
                                               GdkMonitor* monitor = monitor_of(w);
                                               // Having no monitor is a successful, empty answer
                                               // here, whereas center reports it as an error.
                                               if (monitor == nullptr) return std::nullopt;
                                               return to_monitor(monitor);
                                             });
}

WindowResult<std::optional<Monitor>> Window::primary_monitor() const {
  return host_->with<std::optional<Monitor>>(
      label_, [](NativeWindow& w) -> WindowResult<std::optional<Monitor>> {
        GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(w.window));
        GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
        // Without a monitor marked primary (as under Xvfb), the first one is.
        if (monitor == nullptr && gdk_display_get_n_monitors(display) > 0)
          monitor = gdk_display_get_monitor(display, 0);
        if (monitor == nullptr) return std::nullopt;
        return to_monitor(monitor);
      });
}

WindowResult<std::vector<Monitor>> Window::available_monitors() const {
  return host_->with<std::vector<Monitor>>(label_, [](NativeWindow& w) -> WindowResult<std::vector<Monitor>> {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(w.window));
    const int count = gdk_display_get_n_monitors(display);
    std::vector<Monitor> out;
    out.reserve(static_cast<std::size_t>(count));
    // The list keeps GDK's own order, and a display without monitors gives an empty list.
    for (int i = 0; i < count; ++i) out.push_back(to_monitor(gdk_display_get_monitor(display, i)));
    return out;
  });
}

void Window::report_focus_loss() const {
  auto host = host_;
  const std::string label = label_;
  // The lambda takes copies of the host and label rather than `this`, so the Window may be
  // destroyed before it runs. The checks are made on the main thread at delivery: if the core or
  // the window has gone, or the host has closed, the event is dropped.
  run_on_main_thread([host, label] {
    auto core = host->core();
    if (core && !host->closed() && host->find(label) != nullptr)
      deliver_window_event(core, label, WindowEventKind::Blurred);
  });
}

void Window::emit(const std::string& event, const Json& payload) const {
  // The item is a JSON array of name and payload, such as ["saved",{"id":1}]. It is built before
  // the hand-over, so the caller's references need not outlive this call.
  std::string item = "[" + to_json_text(Json(event)) + "," + to_json_text(payload) + "]";
  auto host = host_;
  const std::string label = label_;
  // The lambda is mutable so that it can move the text out of its capture.
  run_on_main_thread([host, label, item = std::move(item)]() mutable {
    if (host->closed()) return;
    if (NativeWindow* w = host->find(label)) host->send_events(*w, {std::move(item)});
  });
}

}  // namespace lexorin::shell
