#include "shell/store.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace lexorin::shell {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Anything but a readable JSON object gives an empty map. `unread` tells a
// file that is there but could not be taken from a file that is missing.
json read_map(const fs::path& file, bool& unread) {
  std::error_code ec;
  unread = fs::exists(file, ec);
  if (!fs::is_regular_file(file, ec)) return json::object();
  std::string text;
  try {
    std::ifstream in(file, std::ios::binary);
    if (!in) return json::object();
    text.assign(std::istreambuf_iterator<char>(in), {});
    if (in.bad()) return json::object();
  } catch (const std::exception&) {  // the stream library reports some read errors by throwing
    return json::object();
  }
  auto parsed = json::parse(text, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) return json::object();
  unread = false;
  return parsed;
}

std::string errno_text(const std::string& what, const fs::path& path, int err) {
  return what + " " + path.string() + ": " + std::strerror(err);
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

bool write_all(int fd, const std::string& text) {
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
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

  std::string temp = (dir / (file.filename().string() + ".tmp-XXXXXX")).string();
  Fd fd(::mkstemp(temp.data()));
  if (fd.get() < 0) return std::unexpected(errno_text("failed to create a temporary file in", dir, errno));
  auto fail = [&](const std::string& what) -> std::expected<void, std::string> {
    const int err = errno;
    ::unlink(temp.c_str());
    return std::unexpected(errno_text(what, file, err));
  };
  ::fchmod(fd.get(), 0600);
  if (!write_all(fd.get(), text)) return fail("failed to write");
  if (::fsync(fd.get()) != 0) return fail("failed to flush");
  if (::close(fd.release()) != 0) return fail("failed to close");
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

Store::Store(fs::path file) : file_(std::move(file)) { map_ = read_map(file_, unread_); }

std::optional<json> Store::get(const std::string& key) const {
  std::lock_guard lock(mutex_);
  auto it = map_.find(key);
  if (it == map_.end()) return std::nullopt;
  return *it;
}

void Store::set(const std::string& key, json value) {
  std::lock_guard lock(mutex_);
  map_[key] = std::move(value);
  changed_ = true;
}

bool Store::has(const std::string& key) const {
  std::lock_guard lock(mutex_);
  return map_.contains(key);
}

bool Store::erase(const std::string& key) {
  std::lock_guard lock(mutex_);
  changed_ = true;
  return map_.erase(key) > 0;
}

void Store::clear() {
  std::lock_guard lock(mutex_);
  map_ = json::object();
  changed_ = true;
}

json Store::snapshot() const {
  std::lock_guard lock(mutex_);
  return map_;
}

void Store::reload() {
  bool unread = false;
  json fresh = read_map(file_, unread);
  std::lock_guard lock(mutex_);
  map_ = std::move(fresh);
  unread_ = unread;
  changed_ = false;
}

std::expected<void, std::string> Store::save() const {
  std::lock_guard save_lock(save_mutex_);
  std::string text;
  {
    std::lock_guard lock(mutex_);
    text = map_.dump(2, ' ', false, json::error_handler_t::replace);
  }
  auto written = write_atomically(file_, text);
  if (written) {
    std::lock_guard lock(mutex_);
    unread_ = false;
  }
  return written;
}

bool Store::holds_only_unread_file() const {
  std::lock_guard lock(mutex_);
  return unread_ && !changed_;
}

StoreCollection::StoreCollection(fs::path data_dir) : dir_(std::move(data_dir)) {}

std::expected<std::shared_ptr<Store>, std::string> StoreCollection::open(const std::string& name) {
  if (dir_.empty()) return std::unexpected("the application data directory could not be resolved");
  if (!plain_name(name)) return std::unexpected("invalid store name `" + name + "`");
  std::lock_guard lock(mutex_);
  auto& slot = stores_[name];
  if (!slot) slot = std::make_shared<Store>(dir_ / name);
  return slot;
}

void StoreCollection::save_all() {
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
    if (auto saved = store->save(); !saved)
      std::fprintf(stderr, "[store] could not write %s: %s\n", store->path().c_str(), saved.error().c_str());
  }
}

fs::path app_data_dir(const std::string& identifier) {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/')
    return fs::path(xdg) / identifier;
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
    return fs::path(home) / ".local" / "share" / identifier;
  return {};
}

}  // namespace lexorin::shell
