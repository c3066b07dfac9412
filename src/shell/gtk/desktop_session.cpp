/*
 * Tells what kind of desktop the process runs in: whether the session is Wayland, read from
 * environment variables, and whether a tray icon would have a host, asked of the session bus and
 * then of the X server. The tray check blocks its caller for both questions and stores no answer,
 * so a host that starts later is seen by the next call. The delayed check runs it once from a GLib
 * timer and calls back only if no host is found.
 */
#include "shell/desktop_session.hpp"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gio/gio.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <memory>

#include "handles/glib.hpp"

namespace lexorin::shell {

namespace {

constexpr const char* kWatcher = "org.kde.StatusNotifierWatcher";
// The bus daemon answers at once; the bound keeps a wedged bus from stalling the main thread.
constexpr int kBusTimeoutMs = 2000;

bool set(const std::optional<std::string>& value) { return value && !value->empty(); }

bool status_notifier_watcher_running() {
  GError* raw = nullptr;
  handles::GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
  handles::GErrorPtr error(raw);
  if (!bus) return false;
  // GLib expects the error slot to be null at the start of each call.
  raw = nullptr;
  handles::GVariantPtr reply(g_dbus_connection_call_sync(
      bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
      g_variant_new("(s)", kWatcher), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, kBusTimeoutMs, nullptr,
      &raw));
  error.reset(raw);
  if (!reply) return false;
  gboolean owned = FALSE;
  g_variant_get(reply.get(), "(b)", &owned);
  return owned != FALSE;
}

bool xembed_tray_running() {
  GdkScreen* screen = gdk_screen_get_default();
  if (screen == nullptr || !GDK_IS_X11_SCREEN(screen)) return false;
  Display* display = GDK_SCREEN_XDISPLAY(screen);
  // Each X screen has its own tray selection: screen 0 gives `_NET_SYSTEM_TRAY_S0`.
  const std::string selection =
      "_NET_SYSTEM_TRAY_S" + std::to_string(gdk_x11_screen_get_screen_number(screen));
  return XGetSelectionOwner(display, XInternAtom(display, selection.c_str(), False)) != None;
}

}  // namespace

bool wayland_session(const EnvironmentLookup& environment) {
  return set(environment("WAYLAND_DISPLAY")) || environment("XDG_SESSION_TYPE") == "wayland";
}

bool wayland_session() {
  return wayland_session([](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
  });
}

// The X server is asked only if the bus shows no watcher; a failed bus call counts as none.
bool tray_host_present() { return status_notifier_watcher_running() || xembed_tray_running(); }

void when_no_tray_host_after(std::chrono::milliseconds grace, std::function<void()> absent) {
  auto owned = std::make_unique<std::function<void()>>(std::move(absent));
  // The timer takes ownership through `release()`, and its destroy function frees the callback
  // once the source is removed.
  g_timeout_add_full(
      G_PRIORITY_DEFAULT, static_cast<guint>(grace.count()),
      [](gpointer data) -> gboolean {
        const auto& absent = *static_cast<std::function<void()>*>(data);
        if (!tray_host_present()) absent();
        return G_SOURCE_REMOVE;
      },
      owned.release(), [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace lexorin::shell
