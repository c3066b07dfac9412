// The user's three settings, kept in "settings.json" under the key "settings".
#pragma once

#include <expected>
#include <string>

#include "shell/store.hpp"

namespace lexorin::shell {
class AppHandle;
}  // namespace lexorin::shell

namespace lexorin::settings {

// The shortcut of a first start, and the fallback when the stored one cannot be registered.
inline constexpr const char* kDefaultShortcut = "CommandOrControl+Shift+E";
// The service's base URL: scheme and host only, no trailing "/".
inline constexpr const char* DEFAULT_API_HOST = "https://api.lexorin.app";
inline constexpr const char* kSettingsFile = "settings.json";
inline constexpr const char* kSettingsKey = "settings";

struct AppSettings {
  std::string global_shortcut;
  std::string api_host;
  std::string appearance;

  static AppSettings default_settings();
  bool operator==(const AppSettings&) const = default;
};

// The record reader: object or array form; every failure carries the reason.
std::expected<AppSettings, std::string> read_settings(const nlohmann::json& stored);
// Three string members; nlohmann's object keeps them sorted by name.
nlohmann::json settings_to_json(const AppSettings& settings);

// Never fails and never writes: anything wrong gives all three defaults.
AppSettings load_settings(shell::StoreCollection& stores);
std::expected<void, std::string> save_settings(shell::StoreCollection& stores, const AppSettings& settings);

AppSettings load_settings(const shell::AppHandle& app);
std::expected<void, std::string> save_settings(const shell::AppHandle& app, const AppSettings& settings);

}  // namespace lexorin::settings
