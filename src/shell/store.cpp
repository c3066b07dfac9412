/*
 * Keeps named JSON maps in memory and persists each to its own file. StoreCollection creates a
 * Store on the first open of a name and hands out the same one afterwards; the Store reads its
 * file when built, and later calls work on the map under a mutex. Two generation counters and the
 * unread flag record how the map relates to the file. save() replaces the file by way of a
 * temporary one, and save_all() uses that record to choose which stores to write.
 */
#include "shell/store.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "shell/fd.hpp"
#include "shell/json_nesting.hpp"

namespace lexorin::shell {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

enum class FileState { missing, unread, read };

struct ReadResult {
  json map;  // always an object
  FileState state;
};

// Anything but a readable JSON object gives an empty map. A text nested deeper than
// the limit for JSON from outside is not parsed at all: the value could not be
// copied or written out again without exhausting the stack.
ReadResult read_map(const fs::path& file) {
  std::error_code ec;
  // Settled before reading, so every failure below can tell a file that is there but unusable from
  // one that does not exist. A folder of that name, for example, counts as unread.
  const FileState failed = fs::exists(file, ec) ? FileState::unread : FileState::missing;
  if (!fs::is_regular_file(file, ec)) return {json::object(), failed};
  std::string text;
  try {
    std::ifstream in(file, std::ios::binary);
    if (!in) return {json::object(), failed};
    text.assign(std::istreambuf_iterator<char>(in), {});
    if (in.bad()) return {json::object(), failed};
  } catch (const std::exception&) {  // the stream library reports some read errors by throwing
    return {json::object(), failed};
  }
  if (json_nested_too_deep(text)) return {json::object(), failed};
  auto parsed = json::parse(text, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) return {json::object(), failed};
  return {std::move(parsed), FileState::read};
}

// mkstemp's suffix: six letters or digits.
bool temporary_of(const std::string& name, const std::string& file_name) {
  // For `a.json`, the name `a.json.tmp-Ab12Cd` matches, while `a.json.tmp-Ab12` is too short and
  // `a.json.tmp-Ab12C_` has a character outside the set.
  const std::string prefix = file_name + ".tmp-";
  if (name.size() != prefix.size() + 6 || !name.starts_with(prefix)) return false;
  for (std::size_t i = prefix.size(); i < name.size(); ++i)
    if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
  return true;
}

// A save killed between its mkstemp and its rename leaves its temporary file behind;
// nothing else names files that way, and nothing ever reads them.
void remove_leftover_temporaries(const fs::path& file) {
  std::error_code ec;
  const fs::path dir = file.parent_path().empty() ? fs::path(".") : file.parent_path();
  const std::string file_name = file.filename().string();
  fs::directory_iterator it(dir, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!temporary_of(name, file_name)) continue;
    std::error_code kind_ec;
    // is_regular_file() follows links, so a link to a regular file passes the first test and needs
    // the second to be left alone.
    if (!it->is_regular_file(kind_ec) || it->is_symlink(kind_ec)) continue;
    std::error_code remove_ec;
    fs::remove(it->path(), remove_ec);
  }
}

std::string errno_text(const std::string& what, const fs::path& path, int err) {
  return what + " " + path.string() + ": " + std::strerror(err);
}

bool write_all(int fd, const std::string& text) {
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    // write() may take only part of the text, so the loop goes on from where it stopped; a signal
    // that interrupts it before any byte is written just means another try.
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

// Writes `text` to a temporary file beside `file`, flushes it to the disk and
// renames it over `file`: a reader sees the old content or the new, never a
// truncated mix, even when the process dies half-way.
std::expected<void, std::string> write_atomically(const fs::path& file, const std::string& text) {
  std::error_code ec;
  const fs::path dir = file.parent_path().empty() ? fs::path(".") : file.parent_path();
  fs::create_directories(dir, ec);
  if (ec) return std::unexpected("failed to create " + dir.string() + ": " + ec.message());

  // The temporary file sits in the target's own folder because rename() cannot cross file systems.
  // mkstemp() writes the chosen suffix into `temp`, which the later unlink and rename rely on.
  std::string temp = (dir / (file.filename().string() + ".tmp-XXXXXX")).string();
  Fd fd(::mkstemp(temp.data()));
  if (fd.get() < 0) return std::unexpected(errno_text("failed to create a temporary file in", dir, errno));
  auto fail = [&](const std::string& what) -> std::expected<void, std::string> {
    // Saved first, since unlink() may overwrite errno and the message would then give the wrong
    // cause.
    const int err = errno;
    ::unlink(temp.c_str());
    return std::unexpected(errno_text(what, file, err));
  };
  ::fchmod(fd.get(), 0600);
  if (!write_all(fd.get(), text)) return fail("failed to write");
  // Must come before the rename: otherwise a power loss could leave the new name pointing at
  // content that never reached the disk.
  if (::fsync(fd.get()) != 0) return fail("failed to flush");
  if (fd.close() != 0) return fail("failed to close");
  if (::rename(temp.c_str(), file.c_str()) != 0) return fail("failed to replace");
  // Make the rename itself durable.
  Fd dir_fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir_fd.get() >= 0) ::fsync(dir_fd.get());
  return {};
}

bool plain_name(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

}  // namespace

Store::Store(fs::path file) : file_(std::move(file)) {
  remove_leftover_temporaries(file_);
  read_file();
}

void Store::read_file() {
  ReadResult read = read_map(file_);
  std::lock_guard lock(mutex_);
  map_ = std::move(read.map);
  unread_ = read.state == FileState::unread;
  // The map now counts as equal to the file. For a missing file the next line moves the generation
  // one ahead, for example 1 against 0, so has_unsaved_changes() is true without any set().
  saved_generation_ = generation_;
  if (read.state == FileState::missing) ++generation_;
}

std::optional<json> Store::get(const std::string& key) const {
  std::lock_guard lock(mutex_);
  auto it = map_.find(key);
  if (it == map_.end()) return std::nullopt;
  return *it;
}

void Store::set(const std::string& key, json value) {
  std::lock_guard lock(mutex_);
  auto it = map_.find(key);
  // Storing an equal value leaves the generation alone, so it does not cause a write at the exit.
  if (it != map_.end() && *it == value) return;
  map_[key] = std::move(value);
  ++generation_;
}

bool Store::has(const std::string& key) const {
  std::lock_guard lock(mutex_);
  return map_.contains(key);
}

bool Store::erase(const std::string& key) {
  std::lock_guard lock(mutex_);
  if (map_.erase(key) == 0) return false;
  ++generation_;
  return true;
}

void Store::clear() {
  std::lock_guard lock(mutex_);
  if (map_.empty()) return;
  map_ = json::object();
  ++generation_;
}

json Store::snapshot() const {
  std::lock_guard lock(mutex_);
  return map_;
}

void Store::reload() { read_file(); }

std::expected<void, std::string> Store::save() const {
  // Held for the whole save, while `mutex_` is taken only for the snapshot and the bookkeeping, so
  // readers and writers of the map do not wait for the disk. The order is `save_mutex_` first,
  // then `mutex_`.
  std::lock_guard save_lock(save_mutex_);
  std::string text;
  std::uint64_t generation = 0;
  {
    std::lock_guard lock(mutex_);
    // With `replace`, invalid UTF-8 in a string is written as the replacement character; the
    // default handler would throw out of save().
    text = map_.dump(2, ' ', false, json::error_handler_t::replace);
    generation = generation_;
  }
  auto written = write_atomically(file_, text);
  if (written) {
    std::lock_guard lock(mutex_);
    unread_ = false;
    // Records the generation of the snapshot, not the current one. If the snapshot was taken at 5
    // and a set() made it 6 during the write, 5 is stored and the store still counts as changed.
    saved_generation_ = generation;
  }
  return written;
}

bool Store::holds_only_unread_file() const {
  std::lock_guard lock(mutex_);
  // The first real change after a failed read makes the generations differ, and from then on
  // save_all() writes the map over the unread file.
  return unread_ && generation_ == saved_generation_;
}

bool Store::has_unsaved_changes() const {
  std::lock_guard lock(mutex_);
  return generation_ != saved_generation_;
}

StoreCollection::StoreCollection(fs::path data_dir) : dir_(std::move(data_dir)) {}

std::expected<std::shared_ptr<Store>, std::string> StoreCollection::open(const std::string& name) {
  if (dir_.empty()) return std::unexpected("the application data directory could not be resolved");
  if (!plain_name(name)) return std::unexpected("invalid store name `" + name + "`");
  std::lock_guard lock(mutex_);
  // The lock stays held while the Store is built and reads its file, so two threads opening the
  // same new name cannot end up with two maps for one file.
  auto& slot = stores_[name];
  if (!slot) slot = std::make_shared<Store>(dir_ / name);
  return slot;
}

void StoreCollection::save_all() {
  // The pointers are copied so that the disk writes below run without the collection's lock and
  // open() is not held up by them.
  std::vector<std::shared_ptr<Store>> stores;
  {
    std::lock_guard lock(mutex_);
    for (auto& [name, store] : stores_) stores.push_back(store);
  }
  for (const auto& store : stores) {
    if (store->holds_only_unread_file()) {
      std::fprintf(stderr, "[store] left %s as it is: it could not be read\n", store->path().c_str());
      continue;
    }
    if (!store->has_unsaved_changes()) continue;
    if (auto saved = store->save(); !saved)
      std::fprintf(stderr, "[store] could not write %s: %s\n", store->path().c_str(), saved.error().c_str());
  }
}

fs::path app_data_dir(const std::string& identifier) {
  // Relative or empty values are passed over. If neither variable holds an absolute path, the
  // result is empty, and open() on a collection built with it returns an error.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/')
    return fs::path(xdg) / identifier;
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
    return fs::path(home) / ".local" / "share" / identifier;
  return {};
}

}  // namespace lexorin::shell
