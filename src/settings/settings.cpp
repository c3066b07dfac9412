/*
 * Keeps the settings as one JSON value in the key-value store. Loading opens the store, fetches
 * the value and parses it, and a failure at any of these steps gives the complete default set,
 * never a mix of stored and default values. Saving passes its errors on instead. The overloads
 * that take the application handle find the stores through the registered plugin and then do the
 * same work.
 */
#include "settings/settings.hpp"

#include "shell/app_handle.hpp"
#include "shell/plugins.hpp"

namespace lexorin::settings {

using nlohmann::json;

// Filled by position: the values follow the member order of `AppSettings`. All three are strings,
// so reordering the members would swap them without a compile error.
AppSettings AppSettings::default_settings() { return {kDefaultShortcut, DEFAULT_API_HOST, "system"}; }

namespace {

std::expected<AppSettings, std::string> read_object(const json& object) {
  // The empty shortcut is a placeholder that is never returned, because `has_shortcut` must be set
  // first. The other two are real defaults: {"global_shortcut": "F5"} gives "F5", the default host
  // and "system".
  AppSettings settings{"", DEFAULT_API_HOST, "system"};
  bool has_shortcut = false;
  struct Field {
    const char* key;
    std::string AppSettings::* member;
    bool* seen;
  };
  const Field fields[] = {{"global_shortcut", &AppSettings::global_shortcut, &has_shortcut},
                          {"api_host", &AppSettings::api_host, nullptr},
                          {"appearance", &AppSettings::appearance, nullptr}};
  for (const auto& field : fields) {
    auto it = object.find(field.key);
    if (it == object.end()) continue;
    // A key that is present with null is an error too; only an absent key keeps its default. Keys
    // outside the table are ignored.
    if (!it->is_string())
      return std::unexpected(std::string("invalid type: expected a string for `") + field.key + "`");
    settings.*field.member = it->get<std::string>();
    if (field.seen) *field.seen = true;
  }
  if (!has_shortcut) return std::unexpected("missing field `global_shortcut`");
  return settings;
}

std::expected<AppSettings, std::string> read_array(const json& array) {
  // The first element is the shortcut, which has no default here, so one element is the minimum:
  // ["F5"] is accepted and leaves host and appearance at their defaults.
  if (array.empty()) return std::unexpected("invalid length 0, expected struct AppSettings with 3 elements");
  if (array.size() > 3) return std::unexpected("trailing characters: expected at most 3 elements");
  std::string AppSettings::* members[] = {&AppSettings::global_shortcut, &AppSettings::api_host,
                                          &AppSettings::appearance};
  AppSettings settings{"", DEFAULT_API_HOST, "system"};
  for (std::size_t i = 0; i < array.size(); ++i) {
    if (!array[i].is_string()) return std::unexpected("invalid type: expected a string element");
    settings.*members[i] = array[i].get<std::string>();
  }
  return settings;
}

}  // namespace

std::expected<AppSettings, std::string> read_settings(const json& stored) {
  if (stored.is_object()) return read_object(stored);
  if (stored.is_array()) return read_array(stored);
  return std::unexpected("invalid type: expected struct AppSettings");
}

json settings_to_json(const AppSettings& settings) {
  return json{{"api_host", settings.api_host},
              {"appearance", settings.appearance},
              {"global_shortcut", settings.global_shortcut}};
}

AppSettings load_settings(shell::StoreCollection& stores) {
  auto store = stores.open(kSettingsFile);
  if (!store) return AppSettings::default_settings();
  auto value = (*store)->get(kSettingsKey);
  if (!value) return AppSettings::default_settings();
  auto settings = read_settings(*value);
  return settings ? *settings : AppSettings::default_settings();
}

std::expected<void, std::string> save_settings(shell::StoreCollection& stores, const AppSettings& settings) {
  auto store = stores.open(kSettingsFile);
  if (!store) return std::unexpected(store.error());
  (*store)->set(kSettingsKey, settings_to_json(settings));
  // When this fails, the value set just before is not taken back here.
  return (*store)->save();
}

namespace {
shell::StoreCollection& stores_of(const shell::AppHandle& app) {
  auto* plugin = app.plugin<shell::StorePlugin>();
  // A missing plugin is a set-up mistake, not a storage failure, so even `load_settings` ends the
  // process here instead of giving defaults.
  if (plugin == nullptr) {
    std::fprintf(stderr, "the key-value store plugin is not registered\n");
    std::abort();
  }
  return plugin->stores();
}
}  // namespace

AppSettings load_settings(const shell::AppHandle& app) { return load_settings(stores_of(app)); }

std::expected<void, std::string> save_settings(const shell::AppHandle& app, const AppSettings& settings) {
  return save_settings(stores_of(app), settings);
}

}  // namespace lexorin::settings
