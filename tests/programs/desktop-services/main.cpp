// desktop-services [--notifications <file>] [--tray-host]
//
// Owns, on the session bus, what a desktop would run there:
//   --notifications <file>  org.freedesktop.Notifications; each Notify call is appended to <file> as
//                           one JSON line {"app_name", "summary", "body"}
//   --tray-host             org.kde.StatusNotifierWatcher, which takes every item and says that a
//                           host is there (it shows nothing)
// Prints "ready" once every name is owned, and runs until killed. Exits 1 when a name is refused.
#include <gio/gio.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// GDBus checks incoming calls against this description before it runs the handler, so the argument
// types here must agree with the format strings used there.
constexpr const char* kNotificationsXml = R"(<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
  </interface>
</node>)";

constexpr const char* kWatcherXml = R"(<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
  </interface>
</node>)";

// Doubles as the switch for the notification service: while it is empty, main neither registers
// that object nor asks for its name.
std::string g_record;
guint32 g_last_id = 0;
// Names asked for but not yet acquired. The callbacks that lower it run only inside the main loop,
// so main has counted every name before the first decrement.
int g_pending_names = 0;

std::string json_string(const char* text) {
  std::string out = "\"";
  for (const char* p = text; *p != '\0'; ++p) {
    // Where char is signed, UTF-8 bytes from 0x80 up would be negative and fall into the control
    // character branch; the cast prevents that.
    const auto c = static_cast<unsigned char>(*p);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      // An escape takes six characters and the terminator, so eight bytes are enough.
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

void on_notifications_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                           GVariant* parameters, GDBusMethodInvocation* invocation, gpointer) {
  if (std::strcmp(method, "Notify") == 0) {
    const gchar *app = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
    guint32 replaces = 0;
    // The & formats borrow pointers into parameters, so nothing is freed here and the strings must
    // not outlive the call. The @ formats with a null target skip the actions and the hints, and
    // the last null skips the timeout.
    g_variant_get(parameters, "(&su&s&s&s@as@a{sv}i)", &app, &replaces, &icon, &summary, &body, nullptr,
                  nullptr, nullptr);
    const std::string line = "{\"app_name\":" + json_string(app) + ",\"summary\":" + json_string(summary) +
                             ",\"body\":" + json_string(body) + "}\n";
    // Opened and closed for each call, so the line has left the stdio buffer before the reply goes
    // out. If the file cannot be opened, the caller still gets its reply.
    if (FILE* file = std::fopen(g_record.c_str(), "a")) {
      std::fputs(line.c_str(), file);
      std::fclose(file);
    }
    // The increment comes first, so ids start at 1; the notification specification does not allow
    // 0 as an id. The replaces argument does not affect the id.
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", ++g_last_id));
  } else if (std::strcmp(method, "GetCapabilities") == 0) {
    const gchar* capabilities[] = {"body", nullptr};
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", capabilities));
  } else if (std::strcmp(method, "GetServerInformation") == 0) {
    g_dbus_method_invocation_return_value(
        invocation, g_variant_new("(ssss)", "desktop-services", "lexorin-tests", "1", "1.2"));
  } else {
    // CloseNotification lands here. A null value sends an empty reply, which the caller needs to
    // finish its call.
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }
}

void on_watcher_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
                     GDBusMethodInvocation* invocation, gpointer) {
  // Both methods of this interface return nothing, so one empty reply serves either, and no item
  // is remembered.
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

GVariant* on_watcher_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name,
                              GError**, gpointer) {
  if (std::strcmp(name, "IsStatusNotifierHostRegistered") == 0) return g_variant_new_boolean(TRUE);
  if (std::strcmp(name, "ProtocolVersion") == 0) return g_variant_new_int32(0);
  // The remaining property is the list of items, which reads as empty even after items have
  // registered.
  return g_variant_new_strv(nullptr, 0);
}

// Takes the first interface of the XML, so each description must hold exactly the one that vtable
// serves. The registration keeps its own reference to the interface, which is why the node can be
// released at once.
void serve(GDBusConnection* bus, const char* xml, const char* path, const GDBusInterfaceVTable* vtable) {
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(xml, nullptr);
  g_dbus_connection_register_object(bus, path, node->interfaces[0], vtable, nullptr, nullptr, nullptr);
  g_dbus_node_info_unref(node);
}

void own(const char* name) {
  ++g_pending_names;
  // Without queueing, a name that already has an owner leads straight to the second callback and
  // exit code 1, instead of a wait for that owner to leave.
  g_bus_own_name(
      G_BUS_TYPE_SESSION, name, G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE, nullptr,
      [](GDBusConnection*, const gchar*, gpointer) {
        // With both options the count goes 2, 1, 0, so "ready" is printed once, after the second
        // name.
        if (--g_pending_names == 0) {
          std::puts("ready");
          std::fflush(stdout);
        }
      },
      [](GDBusConnection*, const gchar* lost, gpointer) {
        std::fprintf(stderr, "desktop-services: the name %s is not ours\n", lost);
        std::exit(1);
      },
      nullptr, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  bool tray_host = false;
  for (int i = 1; i < argc; ++i) {
    // An option without its file name fails this test and ends in the usage message with exit code
    // 2.
    if (std::strcmp(argv[i], "--notifications") == 0 && i + 1 < argc) {
      g_record = argv[++i];
    } else if (std::strcmp(argv[i], "--tray-host") == 0) {
      tray_host = true;
    } else {
      std::fprintf(stderr, "usage: desktop-services [--notifications <file>] [--tray-host]\n");
      return 2;
    }
  }
  GError* error = nullptr;
  // This is the process's shared session connection, the same one g_bus_own_name uses, so the
  // objects and the names end up on one connection.
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus == nullptr) {
    std::fprintf(stderr, "desktop-services: no session bus: %s\n", error ? error->message : "?");
    return 1;
  }
  // Objects first, names after: a caller that finds a name finds its object.
  if (!g_record.empty()) {
    static const GDBusInterfaceVTable vtable{on_notifications_call, nullptr, nullptr, {}};
    serve(bus, kNotificationsXml, "/org/freedesktop/Notifications", &vtable);
    own("org.freedesktop.Notifications");
  }
  if (tray_host) {
    static const GDBusInterfaceVTable vtable{on_watcher_call, on_watcher_property, nullptr, {}};
    serve(bus, kWatcherXml, "/StatusNotifierWatcher", &vtable);
    own("org.kde.StatusNotifierWatcher");
  }
  // With no option given, no callback will ever print the line, so it is printed here. Otherwise
  // the count is still above zero, because the loop has not started.
  if (g_pending_names == 0) {
    std::puts("ready");
    std::fflush(stdout);
  }
  // Method calls and name callbacks are dispatched from this loop, and nothing quits it.
  g_main_loop_run(g_main_loop_new(nullptr, FALSE));
  return 0;
}
