#include "shell/desktop_notification.hpp"

#include <gio/gio.h>

#include "handles/glib.hpp"

namespace lexorin::shell {

namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kAppName = "Lexorin";
// The service may be started for this call (D-Bus activation), which takes a moment.
constexpr int kCallTimeoutMs = 10000;
// -1: the service's own display time.
constexpr gint32 kServiceDefaultTimeout = -1;

}  // namespace

void send_desktop_notification(const DesktopNotification& notification) {
  GError* raw = nullptr;
  handles::GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
  handles::GErrorPtr error(raw);
  if (!bus) return;
  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  // Notify(app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout). The reply,
  // the notification's id, is not needed: a failed call shows nothing and is not retried. The call
  // holds the connection until it is answered, so the message is never dropped with it.
  g_dbus_connection_call(
      bus.get(), kService, kPath, kService, "Notify",
      g_variant_new("(susssasa{sv}i)", kAppName, 0U, "", notification.summary.c_str(),
                    notification.body.c_str(), &actions, &hints, kServiceDefaultTimeout),
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer connection) {
        const handles::GObjectPtr<GDBusConnection> held(G_DBUS_CONNECTION(connection));
        GError* failed = nullptr;
        handles::GVariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &failed));
        handles::GErrorPtr failure(failed);
      },
      g_object_ref(bus.get()));
}

}  // namespace lexorin::shell
