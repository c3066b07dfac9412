// The key-value store plugin: one in-memory map per file, persisted as a JSON
// object, written atomically, and written once more at the orderly exit when
// the map differs from what the file was last read or written with.
#pragma once

#include <cstdint>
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
  // Reads the file; anything wrong (nesting deeper than the JSON limit included) opens empty.
  // Leftover temporary files of an earlier save that died before its rename are removed.
  explicit Store(std::filesystem::path file);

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
  // The file is there but could not be read, and nothing has been changed or
  // saved since: writing the map would only drop the file's content.
  bool holds_only_unread_file() const;
  // The map differs from the file as last read or written (a missing file
  // counts as different, so the exit creates it). Writing an unchanged map
  // at the exit would only undo the user's own edits made meanwhile.
  bool has_unsaved_changes() const;

 private:
  std::filesystem::path file_;
  mutable std::mutex mutex_;
  mutable std::mutex save_mutex_;  // saves reach the disk in the order they took their snapshots
  nlohmann::json map_;             // always an object
  mutable bool unread_ = false;    // the file is there but its content could not be taken
  // Every change counts up `generation_`; a save records the generation it wrote, so a
  // change made while a save is under way still counts as unsaved.
  std::uint64_t generation_ = 0;
  mutable std::uint64_t saved_generation_ = 0;

  void read_file();  // with `mutex_` not held
};

class StoreCollection {
 public:
  // `data_dir` empty means the data directory could not be resolved.
  explicit StoreCollection(std::filesystem::path data_dir);
  // The same name gives the same store. Names are plain file names: no folder
  // separators, not "." or "..".
  std::expected<std::shared_ptr<Store>, std::string> open(const std::string& name);
  const std::filesystem::path& directory() const { return dir_; }
  // Orderly exit: every open store whose map has unsaved changes is written once
  // more; an unread file that nothing changed is left as it is; failures are logged.
  void save_all();

 private:
  std::filesystem::path dir_;
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<Store>> stores_;
};

// $XDG_DATA_HOME/<identifier>, else ~/.local/share/<identifier>; empty when neither resolves.
std::filesystem::path app_data_dir(const std::string& identifier);

}  // namespace lexorin::shell
