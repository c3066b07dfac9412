// Creation of the GTK windows with their web views, and their events.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdio>

#include "handles/glib.hpp"
#include "shell/gtk/core.hpp"
#include "shell/gtk/page_origin.hpp"
#include "shell/gtk/webview/page_load.hpp"
#include "shell/gtk/webview/rendering.hpp"
#include "shell/gtk/window_ref.hpp"

namespace lexorin::shell {

namespace {

// What a window's signal handlers need; freed with the handler.
struct SignalData {
  // Weak, so that a handler still connected to a window does not keep the application state alive.
  std::weak_ptr<AppCore> core;
  std::string label;
};

void notify(SignalData* data, WindowEventKind kind) {
  auto core = data->core.lock();
  // Once `destroy_all` has set the closed flag, listeners hear nothing more from windows being
  // torn down.
  if (!core || core->host->closed()) return;
  deliver_window_event(core, data->label, kind);
}

gboolean on_focus_in(GtkWidget*, GdkEvent*, SignalData* data) {
  notify(data, WindowEventKind::Focused);
  return FALSE;
}

gboolean on_focus_out(GtkWidget*, GdkEvent*, SignalData* data) {
  notify(data, WindowEventKind::Blurred);
  return FALSE;
}

gboolean on_configure(GtkWidget* widget, GdkEventConfigure* event, SignalData* data) {
  auto core = data->core.lock();
  if (!core || core->host->closed()) return FALSE;
  // `create` enters a window in the map only at its end, so configure events that arrive during
  // its setup find nothing and are ignored.
  NativeWindow* w = core->host->find(data->label);
  if (w == nullptr) return FALSE;
  // GTK reports logical pixels, while listeners are told about changes in physical ones: at scale
  // 2, x = 100 becomes 200.
  const int scale = std::max(1, gtk_widget_get_scale_factor(widget));
  const PhysicalPosition position{event->x * scale, event->y * scale};
  const PhysicalSize size{static_cast<std::uint32_t>(event->width * scale),
                          static_cast<std::uint32_t>(event->height * scale)};
  const bool moved = position != w->last_position;
  const bool resized = size != w->last_size;
  // Both values are stored before any listener runs, and `w` is not used after that: a listener
  // may destroy the window, which frees the record. A configure event that changes neither value
  // delivers nothing.
  w->last_position = position;
  w->last_size = size;
  if (moved) deliver_window_event(core, data->label, WindowEventKind::Moved);
  if (resized) deliver_window_event(core, data->label, WindowEventKind::Resized);
  return FALSE;
}

gboolean on_delete(GtkWidget*, GdkEvent*, SignalData* data) {
  notify(data, WindowEventKind::CloseRequested);
  // FALSE lets GTK's default handling destroy the window, which then leads to `on_destroy`.
  return FALSE;  // the window closes
}

// For windows that must outlive every close request (the panel).
gboolean on_delete_hide(GtkWidget* widget, GdkEvent*, SignalData* data) {
  notify(data, WindowEventKind::CloseRequested);
  gtk_widget_hide(widget);
  return TRUE;
}

void on_destroy(GtkWidget*, SignalData* data) {
  auto core = data->core.lock();
  if (!core) return;
  const bool closing = core->host->closed();
  // The record is freed before the event goes out, so a listener that looks the label up finds no
  // window and may create a new one under it. The label passed on belongs to the signal data, not
  // to the freed record.
  core->host->forget(data->label);
  if (!closing) deliver_window_event(core, data->label, WindowEventKind::Destroyed);
}

void on_scale(GObject*, GParamSpec*, SignalData* data) { notify(data, WindowEventKind::ScaleFactorChanged); }

// A page that is gone never finishes its event script: its successor starts
// with no events in flight and none held for the page it replaces.
void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, SignalData* data) {
  auto core = data->core.lock();
  if (!core || !core->host) return;
  if (NativeWindow* window = core->host->find(data->label)) {
    window->events_in_flight = 0;
    window->events_held.clear();
  }
}

template <class F>
void connect(gpointer instance, const char* signal, F handler, const std::shared_ptr<AppCore>& core,
             const std::string& label) {
  handles::connect_signal(instance, signal, handler, std::make_unique<SignalData>(core, label));
}

std::string page_uri(const std::string& url) {
  // Leading slashes are dropped, so "/a.html" and "a.html" lead to the same page.
  std::string path = url;
  while (!path.empty() && path.front() == '/') path.erase(path.begin());
  return std::string(page_origin()) + path;
}

void set_icon(GtkWindow* window, const std::vector<std::uint8_t>& rgba) {
  constexpr int kSide = 32;
  // Exactly 32 * 32 * 4 = 4096 bytes of RGBA are accepted; with any other size the window simply
  // gets no icon of its own.
  if (rgba.size() != std::size_t{kSide} * kSide * 4) return;
  const handles::GBytesPtr bytes(g_bytes_new(rgba.data(), rgba.size()));
  const handles::GObjectPtr<GdkPixbuf> pixbuf(
      gdk_pixbuf_new_from_bytes(bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8, kSide, kSide, kSide * 4));
  if (!pixbuf) return;
  gtk_window_set_icon(window, pixbuf.get());
}

}  // namespace

void deliver_window_event(const std::shared_ptr<AppCore>& core, const std::string& label,
                          WindowEventKind kind) {
  const AppHandle app(core);
  // The page learns of its own window's focus changes through events.
  if (kind == WindowEventKind::Focused || kind == WindowEventKind::Blurred)
    Window(core->host, label)
        .emit(kind == WindowEventKind::Focused ? "window://focus" : "window://blur", Json(nullptr));
  // Listeners run one after another on the main thread, so a slow one holds up the main loop.
  const WindowEvent event{label, kind};
  for (const auto& listener : core->listeners) listener(app, event);
}

NativeWindow* WindowHost::find(std::string_view label) {
  auto it = windows_.find(label);
  return it == windows_.end() || it->second->destroyed ? nullptr : it->second.get();
}

// The result is in label order, as the map is. The pointers last only until `forget` or
// `destroy_all` removes their windows.
std::vector<NativeWindow*> WindowHost::all() {
  std::vector<NativeWindow*> out;
  for (auto& [label, window] : windows_)
    if (!window->destroyed) out.push_back(window.get());
  return out;
}

// Frees the window's record, so pointers from `find` and `all` to it must not be used afterwards.
// An unknown label is ignored.
void WindowHost::forget(const std::string& label) {
  auto it = windows_.find(label);
  if (it != windows_.end()) windows_.erase(it);
}

WindowResult<void> WindowHost::create(const WindowDefinition& def) {
  auto core = core_.lock();
  if (!core) return std::unexpected(std::string("the application is gone"));
  if (def.label.empty()) return std::unexpected(std::string("a window needs a label"));
  if (find(def.label) != nullptr)
    return std::unexpected("a window with the label `" + def.label + "` already exists");

  // A selection in a page must never take the source application's selection away.
  if (!primary_selection_kept())
    std::fprintf(stderr, "[shell] text selected in a window may clear other applications' selection\n");

  // The record stays out of `windows_` until the setup is done, so `find` and `all` do not return
  // a half-built window.
  auto native = std::make_unique<NativeWindow>();
  native->label = def.label;
  native->resizable = def.resizable;
  // A card shape is kept for transparent windows only; an opaque one ignores it.
  if (def.transparent) native->card = def.card;

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  native->window = GTK_WINDOW(window);
  gtk_window_set_title(native->window, def.title.c_str());
  // GTK's own non-resizable mode ignores later program resizes; size hints
  // keep the user from resizing instead (see apply_size).
  gtk_window_set_resizable(native->window, TRUE);
  gtk_window_set_decorated(native->window, def.decorations);
  gtk_window_set_keep_above(native->window, def.always_on_top);
  gtk_window_set_skip_taskbar_hint(native->window, def.skip_taskbar);
  gtk_window_set_skip_pager_hint(native->window, def.skip_taskbar);
  gtk_window_set_focus_on_map(native->window, def.focused);
  set_icon(native->window, core->context.default_window_icon);
  // The visual has to be set before the window is realized further down, since it cannot change
  // afterwards.
  if (def.transparent) {
    // An RGBA visual lets the page's transparent areas show what lies behind.
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window)))
      gtk_widget_set_visual(window, visual);
    gtk_widget_set_app_paintable(window, TRUE);
  }

  // The bridge goes onto the content manager before the view exists, so its script is in place
  // when the first page loads.
  native->content.reset(webkit_user_content_manager_new());
  install_bridge(core, *native);

  // Views share one web process: the first live view is every later one's relative.
  WebKitWebView* related = nullptr;
  for (auto* other : all())
    if (other->view != nullptr) {
      related = other->view;
      break;
    }
  // A related view shares its relative's web context and process, so the context is named only
  // when there is no other view yet.
  GtkWidget* view =
      related != nullptr
          ? GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", native->content.get(),
                                    "related-view", related, nullptr))
          : GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", native->content.get(),
                                    "web-context", core->web_context.get(), nullptr));
  native->view = WEBKIT_WEB_VIEW(view);
  webview::apply_rendering_policy(native->view);
  if (def.transparent) {
    // WebKit paints a white background by default, which would cover the transparent window.
    const GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(native->view, &clear);
  }
  const int width = static_cast<int>(def.width), height = static_cast<int>(def.height);
  gtk_window_set_default_size(native->window, width, height);
  apply_size(*native, width, height);
  gtk_container_add(GTK_CONTAINER(window), view);
  // Only the view is shown here; the window itself stays hidden until `show_window`.
  gtk_widget_show(view);

  connect(window, "focus-in-event", on_focus_in, core, def.label);
  connect(window, "focus-out-event", on_focus_out, core, def.label);
  connect(window, "configure-event", on_configure, core, def.label);
  connect(window, "delete-event", def.hide_on_close ? on_delete_hide : on_delete, core, def.label);
  connect(window, "destroy", on_destroy, core, def.label);
  connect(window, "notify::scale-factor", on_scale, core, def.label);
  connect(view, "web-process-terminated", on_web_process_terminated, core, def.label);

  install_card_shape(core->host, *native);

  // Realizing creates the underlying GDK window without showing it, which the shadow request
  // needs.
  gtk_widget_realize(window);
  if (!def.shadow) decline_compositor_shadow(*native);
  webview::log_page_load(native->view, def.label);
  webkit_web_view_load_uri(native->view, page_uri(def.url).c_str());
  // `native` is empty after this move, so the record is reached through the map. Showing comes
  // last because the events it causes look the window up by label.
  windows_[def.label] = std::move(native);
  if (def.visible) show_window(core->host, *windows_[def.label]);
  return {};
}

void WindowHost::destroy_all() {
  // Set first, so that `with` refuses new work and the handlers stop delivering events while the
  // windows go.
  closed_ = true;
  // The widgets are collected first because destroying one runs `on_destroy`, which erases its
  // entry from `windows_`; looping over the map itself would break the iteration.
  std::vector<GtkWidget*> widgets;
  for (auto& [label, window] : windows_)
    if (!window->destroyed) widgets.push_back(GTK_WIDGET(window->window));
  for (GtkWidget* widget : widgets) gtk_widget_destroy(widget);
  // Drops the records still left, such as when the core is already gone and `on_destroy` returns
  // early.
  windows_.clear();
}

void WindowHost::send_events(NativeWindow& window, std::vector<std::string> items) {
  // With four scripts under way, ten further events wait here; the first script to finish lowers
  // the count to three, and all ten then go as one script, which makes it four again.
  if (window.events_in_flight >= kMaxEventScriptsInFlight) {
    window.events_held.insert(window.events_held.end(), std::make_move_iterator(items.begin()),
                              std::make_move_iterator(items.end()));
    return;
  }
  const std::string script = event_script(items);
  auto core = core_.lock();
  // Without a core that owns this host, the completion could not find the window to lower the
  // count, so the script is sent uncounted.
  if (!core || core->host.get() != this) {
    evaluate(window, script);
    return;
  }
  ++window.events_in_flight;
  // The window is referred to by host and label rather than by pointer, as it may be gone when the
  // script finishes.
  auto* sent = new WindowRef{core->host, window.label};
  webkit_web_view_evaluate_javascript(
      window.view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
      [](GObject* view, GAsyncResult* result, gpointer data) {
        // Takes ownership back, so the reference is freed on every way out of the callback.
        std::unique_ptr<WindowRef> sent(static_cast<WindowRef*>(data));
        // The outcome does not matter (a throwing handler was already logged); only that it ran.
        GError* raw = nullptr;
        const handles::GObjectPtr<JSCValue> value(
            webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &raw));
        const handles::GErrorPtr error(raw);
        auto host = sent->host.lock();
        NativeWindow* window = window_of(*sent);
        if (window == nullptr) return;
        // A web process that ends resets the count to zero, and its unfinished scripts may still
        // report back afterwards; the lower bound keeps the count from going negative.
        window->events_in_flight = std::max(0, window->events_in_flight - 1);
        // The held list is emptied before it is sent, since `send_events` may append to that same
        // list.
        if (!window->events_held.empty()) host->send_events(*window, std::exchange(window->events_held, {}));
      },
      sent);
}

void WindowHost::evaluate(NativeWindow& window, const std::string& script) {
  // No callback is given, so the result and any error are dropped, and the script does not count
  // towards the events in flight.
  webkit_web_view_evaluate_javascript(window.view, script.c_str(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace lexorin::shell
