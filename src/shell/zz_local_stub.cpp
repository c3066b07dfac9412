// LOCAL PLACEHOLDER ONLY (never committed): links tests until the shell lands on main.
#include <cstdlib>

#include "shell/app.hpp"
#include "shell/plugins.hpp"
#include "shell/store.hpp"

namespace lexorin::shell {
// An event sent through this emit is dropped without an error, so code that only emits keeps
// running.
void AppHandle::emit(const std::string&, const nlohmann::json&) const {}
// There is no list to return a reference to, so a call ends the process instead of going on with a
// dangling one; runtime below does the same.
const std::vector<std::shared_ptr<Plugin>>& AppHandle::plugins() const { std::abort(); }
runtime::Runtime& AppHandle::runtime() const { std::abort(); }
void* AppHandle::state_erased(std::type_index, const char*) const { std::abort(); }
void Resolver::answer(CommandResult) { std::abort(); }
Resolver::~Resolver() {}
std::optional<nlohmann::json> Store::get(const std::string&) const { std::abort(); }
std::expected<void, std::string> Store::save() const { std::abort(); }
// Aborts instead of dropping the value, so no caller can go on believing that it was stored.
void Store::set(const std::string&, nlohmann::json) { std::abort(); }
std::expected<std::shared_ptr<Store>, std::string> StoreCollection::open(const std::string&) { std::abort(); }
StorePlugin::StorePlugin() {}
void StorePlugin::start(const AppHandle&) {}
// False for every op, with the request left untouched.
bool StorePlugin::handle(const AppHandle&, std::string_view, InvokeRequest&) { return false; }
void StorePlugin::stop(const AppHandle&) {}
StoreCollection& StorePlugin::stores() { std::abort(); }
}  // namespace lexorin::shell
