/*
 * Finds the path of the running executable and replaces an executable by renaming a finished
 * sibling file over it. The sibling is made in the target's own folder because a rename cannot
 * cross filesystems. The steps depend on their order: contents, mode, flush and close all come
 * before the rename, so the target's name never leads to a half-written file. Until the rename
 * succeeds, an early return leaves the clean-up to the TempFile guard.
 */
#include "shell/update/install.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

#include "shell/fd.hpp"

namespace lexorin::shell {

namespace {

// Removes the new file unless it was renamed into place.
class TempFile {
 public:
  explicit TempFile(std::string path) : path_(std::move(path)) {}
  ~TempFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const std::string& path() const { return path_; }
  // An empty path is the disarmed state that the destructor tests for.
  void keep() { path_.clear(); }

 private:
  std::string path_;
};

std::unexpected<std::string> failure(const std::string& what, int error) {
  return std::unexpected(what + ": " + std::strerror(error));
}

}  // namespace

std::expected<std::filesystem::path, std::string> running_executable() {
  std::error_code ec;
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::unexpected("cannot find the running executable: " + ec.message());
  // After an update the running file has been replaced; the kernel marks its old name.
  constexpr std::string_view kDeleted = " (deleted)";
  const std::string text = path.string();
  // Cuts the ten-character mark, so "/opt/app (deleted)" becomes "/opt/app", the path where the
  // replacement now lies.
  if (text.ends_with(kDeleted)) path = text.substr(0, text.size() - kDeleted.size());
  return path;
}

std::expected<void, std::string> install_executable(const std::filesystem::path& target,
                                                    std::string_view contents) {
  struct stat old_file{};
  // The target must already exist, since its mode is copied to the new file further down.
  if (::stat(target.c_str(), &old_file) != 0) return failure("cannot read " + target.string(), errno);
  if (!S_ISREG(old_file.st_mode)) return std::unexpected(target.string() + " is not a regular file");

  // A bare name such as "app" has an empty parent path, which stands for the current folder.
  const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
  std::string pattern = (folder / ("." + target.filename().string() + ".update-XXXXXX")).string();
  // mkostemp writes the name it chose over the six X characters, so it needs a writable,
  // null-terminated buffer.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  Fd fd(::mkostemp(name.data(), O_CLOEXEC));
  if (fd.get() < 0) return failure("cannot write in " + folder.string(), errno);
  // Created only after mkostemp succeeded, so a failed call leaves nothing to unlink.
  TempFile temp(name.data());

  // write may accept fewer bytes than offered, so the loop continues from what was taken; an
  // interrupted call is repeated.
  for (std::size_t done = 0; done < contents.size();) {
    const ssize_t n = ::write(fd.get(), contents.data() + done, contents.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failure("cannot write the new executable", errno);
    done += static_cast<std::size_t>(n);
  }
  // mkostemp creates the file readable and writable by its owner only, so without this the result
  // could not be executed. The mask keeps the permission, set-id and sticky bits and drops the
  // file type.
  if (::fchmod(fd.get(), old_file.st_mode & 07777) != 0)
    return failure("cannot set the new executable's mode", errno);
  if (::fsync(fd.get()) != 0) return failure("cannot flush the new executable to disk", errno);
  if (fd.close() != 0) return failure("cannot close the new executable", errno);
  if (::rename(temp.path().c_str(), target.c_str()) != 0)
    return failure("cannot replace " + target.string(), errno);
  temp.keep();

  // The rename itself reaches the disk with the folder's entry.
  Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // The result is ignored because the replacement has already happened and can no longer be
  // reported as a failure.
  if (dir.get() >= 0) ::fsync(dir.get());
  return {};
}

}  // namespace lexorin::shell
