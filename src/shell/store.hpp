// The key-value store plugin: one in-memory map per file, persisted as a JSON
// object, written atomically, and written once more at the orderly exit.
#pragma once

#include <expected>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace lexorin::shell {

class Store {
 public:
  explicit Store(std::filesystem::path file);  // reads the file; anything wrong opens empty

  std::optional<nlohmann::json> get(const std::string& key) const;
  void set(const std::string& key, nlohmann::json value);
  bool has(const std::string& key) const;
  bool erase(const std::string& key);  // true when the key was there
  void clear();
  nlohmann::json snapshot() const;  // a copy of the whole map (an object)
  // Reads the file again, replacing the map; anything wrong leaves it empty.
  void reload();
  // Writes the whole map, pretty with two spaces, through a temporary file and a rename.
  std::expected<void, std::string> save() const;
  const std::filesystem::path& path() const { return file_; }
  // The file is there but could not be read, and nothing has been set, erased
  // or saved since: writing the map would only drop the file's content.
  bool holds_only_unread_file() const;

 private:
  std::filesystem::path file_;
  mutable std::mutex mutex_;
  mutable std::mutex save_mutex_;  // saves reach the disk in the order they took their snapshots
  nlohmann::json map_;             // always an object
  mutable bool unread_ = false;    // the file is there but its content could not be taken
  bool changed_ = false;           // the map was changed since it was read
};

class StoreCollection {
 public:
  // `data_dir` empty means the data directory could not be resolved.
  explicit StoreCollection(std::filesystem::path data_dir);
  // The same name gives the same store. Names are plain file names: no folder
  // separators, not "." or "..".
  std::expected<std::shared_ptr<Store>, std::string> open(const std::string& name);
  const std::filesystem::path& directory() const { return dir_; }
  // Orderly exit: every open store is written once more, except one whose file
  // could not be read and which nothing has changed; failures are logged.
  void save_all();

 private:
  std::filesystem::path dir_;
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<Store>> stores_;
};

// $XDG_DATA_HOME/<identifier>, else ~/.local/share/<identifier>; empty when neither resolves.
std::filesystem::path app_data_dir(const std::string& identifier);

}  // namespace lexorin::shell
