#include "platform/linux/a11y_status.hpp"

#include <gio/gio.h>

#include <memory>

#include "handles/glib.hpp"

namespace lexorin::platform::a11y_status {

namespace {

constexpr const char* kBusName = "org.a11y.Bus";
constexpr const char* kPath = "/org/a11y/bus";
constexpr const char* kInterface = "org.a11y.Status";
// The bus launcher answers within milliseconds; the bound only keeps a broken bus from stalling a caller.
constexpr int kCallTimeoutMs = 2000;

handles::GObjectPtr<GDBusConnection> session_bus() {
  GError* raw = nullptr;
  handles::GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
  handles::GErrorPtr error(raw);
  return bus;
}

}  // namespace

bool is_enabled() {
  auto bus = session_bus();
  if (!bus) return false;
  GError* raw = nullptr;
  handles::GVariantPtr reply(
      g_dbus_connection_call_sync(bus.get(), kBusName, kPath, "org.freedesktop.DBus.Properties", "Get",
                                  g_variant_new("(ss)", kInterface, "IsEnabled"), G_VARIANT_TYPE("(v)"),
                                  G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &raw));
  handles::GErrorPtr error(raw);
  if (!reply) return false;
  GVariant* boxed = nullptr;
  g_variant_get(reply.get(), "(v)", &boxed);
  handles::GVariantPtr value(boxed);
  return value && g_variant_is_of_type(value.get(), G_VARIANT_TYPE_BOOLEAN) &&
         g_variant_get_boolean(value.get());
}

void enable() {
  auto bus = session_bus();
  if (!bus) return;
  // No reply is awaited; the message is flushed so that it leaves before the connection may go.
  g_dbus_connection_call(bus.get(), kBusName, kPath, "org.freedesktop.DBus.Properties", "Set",
                         g_variant_new("(ssv)", kInterface, "IsEnabled", g_variant_new_boolean(TRUE)),
                         nullptr, G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, nullptr, nullptr);
  g_dbus_connection_flush_sync(bus.get(), nullptr, nullptr);
}

bool request_with_prompt() {
  if (is_enabled()) return true;
  enable();
  return false;
}

}  // namespace lexorin::platform::a11y_status
