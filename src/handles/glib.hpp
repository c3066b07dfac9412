// Owned GLib handles, and signal connections that own their handler's data.
#pragma once

#include <glib-object.h>

#include <memory>
#include <tuple>
#include <type_traits>

#include "handles/owned.hpp"

namespace lexorin::handles {

template <class T>
using GObjectPtr = Owned<T, g_object_unref>;
using GErrorPtr = Owned<GError, g_error_free>;
using GVariantPtr = Owned<GVariant, g_variant_unref>;
using GVariantIterPtr = Owned<GVariantIter, g_variant_iter_free>;
using GCharPtr = Owned<gchar, g_free>;
using GBytesPtr = Owned<GBytes, g_bytes_unref>;
using GHashTablePtr = Owned<GHashTable, g_hash_table_unref>;
using GStrvPtr = Owned<gchar*, g_strfreev>;
using GSourcePtr = Owned<GSource, g_source_unref>;
using GMainLoopPtr = Owned<GMainLoop, g_main_loop_unref>;
using GMainContextPtr = Owned<GMainContext, g_main_context_unref>;

// A list that owns a reference to each of its GObjects.
inline void free_object_list(GList* list) { g_list_free_full(list, g_object_unref); }
using GObjectListPtr = Owned<GList, free_object_list>;

namespace detail {

template <class Handler>
struct LastParameter;
template <class R, class... Args>
struct LastParameter<R (*)(Args...)> {
  using type = std::tuple_element_t<sizeof...(Args) - 1, std::tuple<Args...>>;
};

}  // namespace detail

// Connects `handler`, whose last parameter is `Data*`, to `signal` of `instance`. The
// connection owns `data`: GLib frees it when the handler is disconnected or the instance
// is finalized.
template <class Data, class Handler>
gulong connect_signal(gpointer instance, const char* signal, Handler handler, std::unique_ptr<Data> data,
                      GConnectFlags flags = GConnectFlags(0)) {
  static_assert(std::is_same_v<typename detail::LastParameter<Handler>::type, Data*>,
                "the handler's last parameter is the connection's data");
  return g_signal_connect_data(
      instance, signal, G_CALLBACK(handler), data.release(),
      [](gpointer owned, GClosure*) { delete static_cast<Data*>(owned); }, flags);
}

}  // namespace lexorin::handles
