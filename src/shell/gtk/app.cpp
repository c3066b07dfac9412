/*
 * Runs the application from start-up to exit and carries calls from any holder of a handle to its
 * shared core. Builder fills one AppCore with plugins, hooks and listeners; `run` then creates the
 * windows, starts the plugins, calls the setup hook and stays in the GTK main loop until an exit
 * is requested. AppHandle shares that core: window work is passed to the main thread, while
 * managed state is guarded by a mutex and read on the calling thread. `exit` and `run` meet
 * through `exit_requested`, `loop_running` and `exit_code`.
 */
#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>

#include "shell/clipboard.hpp"
#include "shell/gtk/core.hpp"
#include "shell/gtk/webview/caret.hpp"
#include "shell/gtk/webview/frame_transport.hpp"
#include "shell/gtk/webview/script_compilers.hpp"
#include "shell/gtk/webview/web_context.hpp"

namespace lexorin::shell {

namespace {

std::string readable_type(const char* mangled) {
  int status = 0;
  // `__cxa_demangle` allocates its result with malloc, hence the release through `free`. When it
  // fails, the mangled name is returned as it came.
  const handles::Owned<char, ::free> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status));
  return status == 0 && demangled ? demangled.get() : mangled;
}

[[noreturn]] void fatal(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  std::abort();
}

}  // namespace

AppCore::AppCore() : runtime(std::make_unique<runtime::Runtime>()) {}

AppCore::~AppCore() = default;

// Invalid UTF-8 is written as the replacement character; with the library's default handler `dump`
// would throw on it. The -1 keeps the text on one line.
std::string to_json_text(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// ---- AppHandle ----

AppHandle::AppHandle(std::shared_ptr<AppCore> core) : core_(std::move(core)) {}

void AppHandle::manage_erased(std::type_index type, std::shared_ptr<void> value, const char* name) const {
  std::lock_guard lock(core_->states_mutex);
  // One value per type: `emplace` leaves an existing entry alone and reports it, and a second
  // registration then ends the process.
  if (!core_->states.emplace(type, std::move(value)).second)
    fatal("state of type " + readable_type(name) + " is already managed");
}

std::shared_ptr<void> AppHandle::state_shared(std::type_index type, const char* name) const {
  std::lock_guard lock(core_->states_mutex);
  auto it = core_->states.find(type);
  if (it == core_->states.end())
    fatal("state of type " + readable_type(name) + " is not managed: register it before use");
  return it->second;
}

void* AppHandle::state_erased(std::type_index type, const char* name) const {
  // The temporary shared_ptr is gone on return; the raw pointer stays valid because the core's map
  // holds its own reference.
  return state_shared(type, name).get();
}

void* AppHandle::try_state_erased(std::type_index type) const {
  std::lock_guard lock(core_->states_mutex);
  auto it = core_->states.find(type);
  return it == core_->states.end() ? nullptr : it->second.get();
}

const std::vector<std::shared_ptr<Plugin>>& AppHandle::plugins() const { return core_->plugins; }

// The answer is true only for the moment of the lookup. The Window carries the host and the label,
// not the native window, so it can outlast the window it names.
std::optional<Window> AppHandle::window(std::string_view label) const {
  const std::string name(label);
  const bool exists = call_on_main_thread(
      [&] { return core_->host && !core_->host->closed() && core_->host->find(name) != nullptr; });
  if (!exists) return std::nullopt;
  return Window(core_->host, name);
}

std::vector<Window> AppHandle::windows() const {
  auto labels = call_on_main_thread([&] {
    std::vector<std::string> out;
    if (core_->host && !core_->host->closed())
      for (auto* w : core_->host->all()) out.push_back(w->label);
    return out;
  });
  std::vector<Window> out;
  // Only labels leave the main thread; native window pointers are not kept beyond the call.
  for (auto& label : labels) out.emplace_back(core_->host, label);
  return out;
}

WindowResult<Window> AppHandle::create_window(const WindowDefinition& definition) const {
  auto created = call_on_main_thread([&]() -> WindowResult<void> {
    if (!core_->host || core_->host->closed())
      return std::unexpected(std::string("the application is not running"));
    return core_->host->create(definition);
  });
  if (!created) return std::unexpected(created.error());
  return Window(core_->host, definition.label);
}

void AppHandle::emit(const std::string& event, const Json& payload) const {
  auto host = core_->host;
  if (!host) return;
  // The caller never waits for the main thread: the windows are looked up
  // there, when the event goes out. Events that meet in the queue go to each
  // page as one script.
  std::string item = "[" + to_json_text(Json(event)) + "," + to_json_text(payload) + "]";
  // The payload is already text here, for example `["saved",{"id":1}]`, so the caller's Json need
  // not live on. The captured `host` keeps the window host alive until the batch runs, and it may
  // have closed by then, hence the check inside.
  run_batched_on_main_thread(host.get(), std::move(item), [host](std::vector<std::string>&& items) {
    if (host->closed()) return;
    for (auto* window : host->all()) host->send_events(*window, items);
  });
}

runtime::Runtime& AppHandle::runtime() const { return *core_->runtime; }

const PackageInfo& AppHandle::package() const { return core_->context.package; }

const Context& AppHandle::context() const { return core_->context; }

void AppHandle::exit(int code) const {
  auto core = core_;
  run_on_main_thread([core, code] {
    // The first request wins: a later one changes neither the exit code nor stops the plugins
    // again.
    if (core->exit_requested) return;
    core->exit_requested = true;
    core->exit_code = code;
    if (!core->plugins_stopped) {
      core->plugins_stopped = true;
      const AppHandle app(core);
      for (auto& plugin : core->plugins) plugin->stop(app);
    }
    // Before the loop runs there is nothing to quit. `exit(3)` handled during setup only leaves
    // its flag and code, and `run` then skips the loop and returns 3.
    if (core->loop && core->loop_running) g_main_loop_quit(core->loop.get());
  });
}

// ---- Builder ----

Builder::Builder() : handle_(std::make_shared<AppCore>()) {
  // Set in the body because the host is built from the core, which must exist first.
  handle_.core()->host = std::make_shared<WindowHost>(handle_.core());
}

Builder& Builder::plugin(std::shared_ptr<Plugin> plugin) {
  handle_.core()->plugins.push_back(std::move(plugin));
  return *this;
}

Builder& Builder::invoke_handler(InvokeHandler handler) {
  handle_.core()->invoke = std::move(handler);
  return *this;
}

Builder& Builder::setup(SetupHook hook) {
  handle_.core()->setup = std::move(hook);
  return *this;
}

Builder& Builder::on_window_event(WindowEventListener listener) {
  handle_.core()->listeners.push_back(std::move(listener));
  return *this;
}

std::expected<int, std::string> Builder::run(Context context) {
  const auto& core = handle_.core();
  webview::choose_frame_transport();
  webview::run_scripts_interpreted();
  // Everything here works through X (key grabs, shapes, window placement): in a Wayland session the
  // windows go to Xwayland rather than to the Wayland display.
  gdk_set_allowed_backends("x11");
  // GDK reads the allowed backends when it opens the display, so they must be set before this
  // call.
  if (!gtk_init_check(nullptr, nullptr)) return std::unexpected(std::string("cannot open the display"));
  webview::hold_carets_steady();
  core->context = std::move(context);
  attach_main_thread();

  // From here on, each return destroys the windows and then detaches the main thread, in that
  // order. The earlier return for a missing display needs neither, as nothing is attached yet.
  struct Teardown {
    std::shared_ptr<AppCore> core;
    ~Teardown() {
      core->loop_running = false;
      core->host->destroy_all();
      detach_main_thread();
    }
  } teardown{core};

  core->web_context = webview::make_web_context();
  register_asset_scheme(core->web_context.get(), core);
  // The first failure ends the start; windows created before it are destroyed by `teardown`.
  for (const auto& definition : core->context.windows)
    if (auto created = core->host->create(definition); !created)
      return std::unexpected("failed to create window `" + definition.label + "`: " + created.error());

  for (auto& plugin : core->plugins) plugin->start(handle_);

  // Runs after the windows are created and the plugins started, so the hook can use both. Its
  // error becomes the result of `run`.
  if (core->setup)
    if (auto ready = core->setup(handle_); !ready) return std::unexpected(ready.error());

  // An exit during start-up must be caught here: `g_main_loop_quit` on a loop that is not yet
  // running would be forgotten once `g_main_loop_run` starts.
  if (!core->exit_requested) {
    if (!core->loop) core->loop.reset(g_main_loop_new(nullptr, FALSE));
    core->loop_running = true;
    g_main_loop_run(core->loop.get());
    core->loop_running = false;
  }
  // What the user had on the clipboard, which a capture may have put back under our name,
  // stays on it after we are gone.
  clipboard::hand_over_to_manager();
  return core->exit_code;
}

}  // namespace lexorin::shell
