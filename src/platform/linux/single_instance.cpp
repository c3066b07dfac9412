#include "platform/single_instance.hpp"

#include <gio/gio.h>

#include <utility>

#include "handles/glib.hpp"

namespace lexorin::platform::single_instance {

namespace {

// RequestName's flag and answers, numbered as D-Bus defines them.
constexpr guint32 kDoNotQueue = 4;
constexpr guint32 kPrimaryOwner = 1;
constexpr guint32 kAlreadyOwner = 4;
// The bus daemon answers at once; the bound keeps a wedged bus from stalling the start.
constexpr int kCallTimeoutMs = 2000;

}  // namespace

std::expected<SessionName, Refusal> claim(const std::string& identifier) {
  GError* raw = nullptr;
  handles::GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
  handles::GErrorPtr error(raw);
  if (!bus) return std::unexpected(Refusal::kNoSessionBus);
  raw = nullptr;
  handles::GVariantPtr reply(g_dbus_connection_call_sync(
      bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
      g_variant_new("(su)", identifier.c_str(), kDoNotQueue), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE,
      kCallTimeoutMs, nullptr, &raw));
  error.reset(raw);
  if (!reply) return std::unexpected(Refusal::kNoSessionBus);
  guint32 answer = 0;
  g_variant_get(reply.get(), "(u)", &answer);
  if (answer != kPrimaryOwner && answer != kAlreadyOwner) return std::unexpected(Refusal::kAlreadyRunning);
  // The name lives as long as this connection: the shared session connection, kept by the holder.
  return SessionName(std::move(bus));
}

}  // namespace lexorin::platform::single_instance
