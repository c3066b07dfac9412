/*
 * Sends blocking D-Bus calls to the accessibility bus and turns the replies into owned values.
 * Requests on that bus go through call(), which takes one shared connection, opened at an address
 * from the environment or the session bus. The property and list helpers unpack what call()
 * returns, so a failure reaches them as an empty reply. A walk starts at desktop() and follows
 * object references through children().
 */
#include "platform/linux/atspi_bus.hpp"

#include <cstdlib>
#include <mutex>
#include <utility>

#include "handles/glib.hpp"

namespace lexorin::platform::atspi {

namespace {

// An application that stops answering costs each call at most this long.
constexpr int kCallTimeoutMs = 1500;
constexpr int kAddressTimeoutMs = 2000;
constexpr const char* kRegistry = "org.a11y.atspi.Registry";
constexpr const char* kRootPath = "/org/a11y/atspi/accessible/root";
constexpr const char* kAccessible = "org.a11y.atspi.Accessible";

using Connection = std::shared_ptr<GDBusConnection>;

std::optional<std::string> bus_address() {
  // A non-empty variable wins without the session bus being contacted; an empty one counts as
  // unset.
  if (const char* address = std::getenv("AT_SPI_BUS_ADDRESS"); address && *address) return address;
  GError* raw = nullptr;
  handles::GObjectPtr<GDBusConnection> session(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
  handles::GErrorPtr error(raw);
  if (!session) return std::nullopt;
  Variant reply(g_dbus_connection_call_sync(session.get(), "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus",
                                            "GetAddress", nullptr, G_VARIANT_TYPE("(s)"),
                                            G_DBUS_CALL_FLAGS_NONE, kAddressTimeoutMs, nullptr, &raw));
  // The first call succeeded if we got here, so raw was still null and could serve the second
  // call; error now owns what that one left.
  error.reset(raw);
  if (!reply) return std::nullopt;
  const gchar* address = nullptr;
  // "&s" borrows the string from reply, so it has to be copied before reply is released at return.
  g_variant_get(reply.get(), "(&s)", &address);
  if (!address || !*address) return std::nullopt;
  return std::string(address);
}

Connection open_connection() {
  const auto address = bus_address();
  if (!address) return nullptr;
  GError* raw = nullptr;
  handles::GObjectPtr<GDBusConnection> connection(g_dbus_connection_new_for_address_sync(
      address->c_str(),
      GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                           G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &raw));
  handles::GErrorPtr error(raw);
  if (!connection) return nullptr;
  // With exit-on-close set, GDBus would end the whole process when this bus goes away;
  // connection() replaces a closed connection instead.
  g_dbus_connection_set_exit_on_close(connection.get(), FALSE);
  return Connection(std::move(connection));
}

// Opened on first use and again once the bus has gone away (the launcher restarts it).
Connection connection() {
  static std::mutex mutex;
  static Connection current;
  std::lock_guard lock(mutex);
  // The lock is held while opening, so simultaneous callers wait and share one connection. A
  // failed attempt stores null, and the next call tries again. Callers get their own shared
  // reference, which keeps a connection alive while they use it even if it is replaced here.
  if (!current || g_dbus_connection_is_closed(current.get())) current = open_connection();
  return current;
}

}  // namespace

ObjectRef desktop() { return {kRegistry, kRootPath}; }

bool available() { return connection() != nullptr; }

Variant call(const ObjectRef& object, const char* interface, const char* method, GVariant* args,
             const GVariantType* reply_type) {
  const Connection bus = connection();
  if (!bus) {
    // Arguments not passed on are still ours to release (they are floating until a call takes them).
    const Variant dropped(args != nullptr ? g_variant_ref_sink(args) : nullptr);
    return nullptr;
  }
  GError* raw = nullptr;
  // Without auto-start, a call to a name nobody owns fails instead of launching a service. The
  // time limit holds per call, so a walk of ten unanswered calls can take 15 seconds.
  Variant reply(g_dbus_connection_call_sync(bus.get(), object.bus_name.c_str(), object.path.c_str(),
                                            interface, method, args, reply_type,
                                            G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs, nullptr, &raw));
  handles::GErrorPtr error(raw);
  return reply;
}

Variant property(const ObjectRef& object, const char* interface, const char* name) {
  Variant reply = call(object, "org.freedesktop.DBus.Properties", "Get",
                       g_variant_new("(ss)", interface, name), G_VARIANT_TYPE("(v)"));
  if (!reply) return nullptr;
  GVariant* value = nullptr;
  // "(v)" hands out a new reference to the inner value, which therefore outlives reply.
  g_variant_get(reply.get(), "(v)", &value);
  return Variant(value);
}

std::optional<std::vector<ObjectRef>> object_list(const ObjectRef& object, const char* interface,
                                                  const char* method, GVariant* args) {
  const Variant reply = call(object, interface, method, args, G_VARIANT_TYPE("(a(so))"));
  // None means the call failed; an application that answers with no entries gives an empty vector.
  if (!reply) return std::nullopt;
  std::vector<ObjectRef> out;
  GVariantIter* raw = nullptr;
  g_variant_get(reply.get(), "(a(so))", &raw);
  const handles::GVariantIterPtr iter(raw);
  const gchar* name = nullptr;
  const gchar* path = nullptr;
  while (g_variant_iter_loop(iter.get(), "(&s&o)", &name, &path)) out.push_back({name, path});
  return out;
}

std::vector<ObjectRef> children(const ObjectRef& object) {
  // Here a failed call and an accessible without children look the same.
  return object_list(object, kAccessible, "GetChildren", nullptr).value_or(std::vector<ObjectRef>{});
}

std::optional<long> process_id(const std::string& bus_name) {
  // The bus daemon itself answers this, so it works even when the application hangs; bus_name must
  // be a name on the accessibility bus.
  const Variant reply =
      call({"org.freedesktop.DBus", "/org/freedesktop/DBus"}, "org.freedesktop.DBus",
           "GetConnectionUnixProcessID", g_variant_new("(s)", bus_name.c_str()), G_VARIANT_TYPE("(u)"));
  if (!reply) return std::nullopt;
  guint32 pid = 0;
  g_variant_get(reply.get(), "(u)", &pid);
  return static_cast<long>(pid);
}

}  // namespace lexorin::platform::atspi
