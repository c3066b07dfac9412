// Placeholder until the grabs are built: the plugin exists and links, and
// every registration fails with a clear text.
#include "shell/global_shortcut.hpp"

namespace lexorin::shell {

struct GlobalShortcutPlugin::Impl {};

GlobalShortcutPlugin::GlobalShortcutPlugin(Handler handler) : handler_(std::move(handler)) {}
GlobalShortcutPlugin::~GlobalShortcutPlugin() = default;

void GlobalShortcutPlugin::start(const AppHandle&) {}
void GlobalShortcutPlugin::stop(const AppHandle&) {}

bool GlobalShortcutPlugin::handle(const AppHandle&, std::string_view op, InvokeRequest& req) {
  if (op != "register" && op != "unregister") return false;
  req.resolver.reject("global shortcuts are not available yet");
  return true;
}

std::expected<void, std::string> GlobalShortcutPlugin::register_shortcut(const std::string&) {
  return std::unexpected(std::string("global shortcuts are not available yet"));
}

std::expected<void, std::string> GlobalShortcutPlugin::unregister_shortcut(const std::string&) {
  return std::unexpected(std::string("global shortcuts are not available yet"));
}

}  // namespace lexorin::shell
