#include "platform/linux/terminal.hpp"

#include <filesystem>
#include <string>
#include <system_error>

namespace lexorin::platform {

bool holds_pseudo_terminal_master(long pid) {
  if (pid <= 0) return false;
  namespace fs = std::filesystem;
  std::error_code error;
  fs::directory_iterator descriptors(fs::path("/proc") / std::to_string(pid) / "fd", error);
  if (error) return false;
  // A descriptor closed while the folder is read is skipped; a process that ends stops the walk.
  for (; descriptors != fs::directory_iterator(); descriptors.increment(error)) {
    if (error) return false;
    std::error_code unreadable;
    const fs::path target = fs::read_symlink(descriptors->path(), unreadable);
    if (unreadable) continue;
    // Opening the multiplexer gives a new master; a devpts mounted with its own ptmx names it there.
    if (target == "/dev/ptmx" || target == "/dev/pts/ptmx") return true;
  }
  return false;
}

}  // namespace lexorin::platform
