// Puts a new executable in place of an installed one in one step: the old file
// stays whole and runnable until the rename, whatever happens before it.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace lexorin::shell {

// The file this process was started from (what /proc/self/exe names), also
// after that file was replaced on disk.
std::expected<std::filesystem::path, std::string> running_executable();

// Writes `contents` to a new file in the target's folder, flushes it to disk,
// gives it the target's mode and renames it over the target. On failure the
// new file is removed and the target is left as it was.
std::expected<void, std::string> install_executable(const std::filesystem::path& target,
                                                    std::string_view contents);

}  // namespace lexorin::shell
