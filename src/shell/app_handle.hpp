// The handle on the running application: managed state, plugins, windows, events, the runtime.
// Most of the core holds one (every command's call does), so this header is apart from the
// builder side in app.hpp and names what it can without including it: the context
// (context.hpp), the runtime, the main thread (main_thread.hpp). Headers that only pass the
// handle on declare it instead.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

#include "shell/plugin.hpp"
#include "shell/window.hpp"

namespace lexorin::runtime {
class Runtime;
}

namespace lexorin::shell {

struct PackageInfo;
struct Context;  // shell/context.hpp

struct AppCore;  // shared implementation state

// A cheap, copyable handle on the running application. Threads and tasks take copies.
class AppHandle {
 public:
  explicit AppHandle(std::shared_ptr<AppCore> core);

  // Managed state, registered once per type. A second registration of a type,
  // or a lookup of a type never registered, is a fatal programming error.
  template <class T>
  void manage(std::shared_ptr<T> value) const {
    manage_erased(typeid(T), std::move(value), typeid(T).name());
  }
  template <class T>
  T& state() const {
    return *static_cast<T*>(state_erased(typeid(T), typeid(T).name()));
  }
  template <class T>
  std::shared_ptr<T> state_ptr() const {
    return std::static_pointer_cast<T>(state_shared(typeid(T), typeid(T).name()));
  }
  template <class T>
  T* try_state() const {
    return static_cast<T*>(try_state_erased(typeid(T)));
  }

  template <class P>
  P* plugin() const {
    for (auto& p : plugins())
      if (auto* cast = dynamic_cast<P*>(p.get())) return cast;
    return nullptr;
  }

  std::optional<Window> window(std::string_view label) const;
  std::vector<Window> windows() const;
  // Creates a window at run time (on the main thread, whatever the caller's thread).
  WindowResult<Window> create_window(const WindowDefinition& definition) const;

  // Sends an event to every window's page. Failures are ignored.
  void emit(const std::string& event, const Json& payload) const;

  runtime::Runtime& runtime() const;
  const PackageInfo& package() const;
  // The context the application runs with; empty until `Builder::run` has received it.
  const Context& context() const;

  // Orderly exit: plugins stop (stores are written), the loop ends, `run` returns `code`.
  void exit(int code) const;

  const std::shared_ptr<AppCore>& core() const { return core_; }

 private:
  void manage_erased(std::type_index type, std::shared_ptr<void> value, const char* name) const;
  void* state_erased(std::type_index type, const char* name) const;
  std::shared_ptr<void> state_shared(std::type_index type, const char* name) const;
  void* try_state_erased(std::type_index type) const;
  const std::vector<std::shared_ptr<Plugin>>& plugins() const;

  std::shared_ptr<AppCore> core_;
};

}  // namespace lexorin::shell
