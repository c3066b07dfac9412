// The accessibility bus, spoken to over D-Bus directly. Not through libatspi: GTK's
// accessibility bridge for our own windows uses that library's one connection from the
// main thread, and a second user on another thread corrupts it.
#pragma once

#include <gio/gio.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "handles/glib.hpp"

namespace lexorin::platform::atspi {

// One accessible object: its application's bus name and its object path.
struct ObjectRef {
  std::string bus_name;
  std::string path;
};

using Variant = handles::GVariantPtr;

// The registry's root, whose children are the applications.
ObjectRef desktop();

// False when the accessibility bus cannot be reached.
bool available();

// One method call on `object`, bounded in time; empty on any error. `args` is consumed.
Variant call(const ObjectRef& object, const char* interface, const char* method, GVariant* args,
             const GVariantType* reply_type);

// One property of `object`, unboxed; empty on any error.
Variant property(const ObjectRef& object, const char* interface, const char* name);

// A call that answers a list of accessibles; none on any error. `args` is consumed.
std::optional<std::vector<ObjectRef>> object_list(const ObjectRef& object, const char* interface,
                                                  const char* method, GVariant* args);

// The children of an accessible (its applications, for the desktop).
std::vector<ObjectRef> children(const ObjectRef& object);

// The process behind an application's connection to the bus.
std::optional<long> process_id(const std::string& bus_name);

}  // namespace lexorin::platform::atspi
