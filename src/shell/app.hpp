// The application shell: the builder, its hooks, and the handle (app_handle.hpp).
// Nothing outside src/shell includes GTK or WebKit; the rest of the core uses
// the shell only through these headers, and GTK stays behind them in gtk/.
// Only what builds or runs the application includes this one; a file that
// only uses the handle includes app_handle.hpp.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "shell/app_handle.hpp"
#include "shell/invoke.hpp"
#include "shell/plugin.hpp"
#include "shell/window.hpp"

namespace lexorin::shell {

struct Context;  // shell/context.hpp

// Returns true when the call names one of the application's commands; the
// call is then answered through its resolver. False: the shell answers with
// its command-not-found error.
using InvokeHandler = std::function<bool(const AppHandle&, InvokeRequest&&)>;
using SetupHook = std::function<std::expected<void, std::string>(const AppHandle&)>;
using WindowEventListener = std::function<void(const AppHandle&, const WindowEvent&)>;

class Builder {
 public:
  Builder();
  Builder& plugin(std::shared_ptr<Plugin> plugin);
  template <class T>
  Builder& manage(std::shared_ptr<T> value) {
    handle_.manage<T>(std::move(value));
    return *this;
  }
  Builder& invoke_handler(InvokeHandler handler);
  Builder& setup(SetupHook hook);
  Builder& on_window_event(WindowEventListener listener);

  // Initialises the toolkit, creates the context's windows, starts the
  // plugins, calls the setup hook and runs the event loop on this thread.
  // Returns the exit code, or an error when the application could not run.
  std::expected<int, std::string> run(Context context);

  const AppHandle& handle() const { return handle_; }

 private:
  AppHandle handle_;
};

}  // namespace lexorin::shell
