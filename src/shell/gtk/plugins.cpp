/*
 * Implements the plugins that answer page requests for key-value stores, log lines and process
 * control. Each handler returns true once it has replied and false for an operation it does not
 * know. The store collection is tied to the application's data directory at start and saved at
 * stop. A restart replaces the process without going through stop, so the process plugin saves the
 * stores itself.
 */
#include "shell/plugins.hpp"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "shell/app_handle.hpp"
#include "shell/command_args.hpp"
#include "shell/context.hpp"

namespace lexorin::shell {

// ---- key-value store ----

StorePlugin::StorePlugin() : stores_(std::make_unique<StoreCollection>(std::filesystem::path())) {}

void StorePlugin::start(const AppHandle& app) {
  // Replaces the collection made by the constructor, so a reference obtained from stores() before
  // this point is no longer valid.
  stores_ = std::make_unique<StoreCollection>(app_data_dir(app.package().identifier));
}

StoreCollection& StorePlugin::stores() { return *stores_; }

void StorePlugin::stop(const AppHandle&) { stores_->save_all(); }

bool StorePlugin::handle(const AppHandle&, std::string_view op, InvokeRequest& req) {
  auto path = args::string(req.args, req.command, "path");
  if (!path) return req.resolver.reject(path.error()), true;
  // The store is opened before the operation is looked at, so every request needs a usable path,
  // even one that turns out to be unknown.
  auto opened = stores_->open(*path);
  if (!opened) return req.resolver.reject(opened.error()), true;
  Store& store = **opened;
  auto key = [&]() { return args::string(req.args, req.command, "key"); };

  if (op == "load" || op == "get_store") return req.resolver.resolve(*path), true;
  if (op == "get") {
    auto k = key();
    if (!k) return req.resolver.reject(k.error()), true;
    // An absent key is answered with null and not rejected; "has" tells it from a stored null.
    return req.resolver.resolve(store.get(*k).value_or(nullptr)), true;
  }
  if (op == "set") {
    auto k = key();
    if (!k) return req.resolver.reject(k.error()), true;
    auto value = args::any(req.args, req.command, "value");
    if (!value) return req.resolver.reject(value.error()), true;
    store.set(*k, *value);
    return req.resolver.resolve(nullptr), true;
  }
  if (op == "has" || op == "delete") {
    auto k = key();
    if (!k) return req.resolver.reject(k.error()), true;
    return req.resolver.resolve(op == "has" ? store.has(*k) : store.erase(*k)), true;
  }
  if (op == "clear" || op == "reset") return store.clear(), req.resolver.resolve(nullptr), true;
  if (op == "reload") return store.reload(), req.resolver.resolve(nullptr), true;
  if (op == "save") {
    auto saved = store.save();
    if (!saved) return req.resolver.reject(saved.error()), true;
    return req.resolver.resolve(nullptr), true;
  }
  // The remaining operations read one snapshot, so the size or list they return describes a single
  // state of the store.
  const Json map = store.snapshot();
  if (op == "length") return req.resolver.resolve(map.size()), true;
  if (op == "keys" || op == "values" || op == "entries") {
    Json out = Json::array();
    for (auto it = map.begin(); it != map.end(); ++it) {
      if (op == "keys") out.push_back(it.key());
      if (op == "values") out.push_back(it.value());
      if (op == "entries") out.push_back(Json::array({it.key(), it.value()}));
    }
    return req.resolver.resolve(std::move(out)), true;
  }
  return false;
}

// ---- logging ----

bool LogPlugin::handle(const AppHandle&, std::string_view op, InvokeRequest& req) {
  if (op != "log") return false;
  auto message = args::string(req.args, req.command, "message");
  if (!message) return req.resolver.reject(message.error()), true;
  const auto level = args::optional(req.args, "level");
  // A missing level, or one that is not a string, is logged as "info" and does not reject the
  // message.
  const std::string level_text = level && level->is_string() ? level->get<std::string>() : "info";
  std::fprintf(stderr, "[%s][%s] %s\n", req.window.c_str(), level_text.c_str(), message->c_str());
  req.resolver.resolve(nullptr);
  return true;
}

// ---- process ----

namespace {

// The command line this process was started with, to start it again.
std::vector<std::string> own_arguments() {
  // The kernel gives the arguments as one block, each ended by a NUL byte, hence the binary read.
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string raw{std::istreambuf_iterator<char>(in), {}};
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < raw.size()) {
    // For "app\0--x\0" the first NUL is at 3, giving "app", and the next at 7, giving "--x"; start
    // is then 8, the size, and the loop ends. Two NULs in a row keep an empty argument in its
    // place.
    const std::size_t end = raw.find('\0', start);
    out.push_back(raw.substr(start, end - start));
    // A last argument without its NUL has been taken whole by then, and adding 1 to npos would
    // wrap start back to 0.
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return out;
}

}  // namespace

bool ProcessPlugin::handle(const AppHandle& app, std::string_view op, InvokeRequest& req) {
  if (op == "exit") {
    int code = 0;
    if (auto given = args::optional(req.args, "code")) {
      if (!given->is_number_integer())
        return req.resolver.reject(argument_error(req.command, "code", "invalid type: expected an integer")),
               true;
      code = given->get<int>();
    }
    // The reply goes out before the exit is requested, while there is still a page to receive it.
    req.resolver.resolve(nullptr);
    app.exit(code);
    return true;
  }
  if (op == "restart") {
    auto arguments = own_arguments();
    if (arguments.empty()) return req.resolver.reject("cannot read the process's own command line"), true;
    // Stores are written before the process image is replaced.
    if (auto* store = app.plugin<StorePlugin>()) store->stores().save_all();
    // These pointers lead into the strings of `arguments`, which must stay alive and unchanged
    // until execv. The list has to end in a null pointer.
    std::vector<char*> argv;
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    // execv discards the stdio buffers with the old image, so pending output is written first.
    std::fflush(nullptr);
    ::execv("/proc/self/exe", argv.data());
    // execv returns only on failure, so reaching this line means the old process is still running
    // and can answer.
    req.resolver.reject("restart failed");
    return true;
  }
  return false;
}

}  // namespace lexorin::shell
