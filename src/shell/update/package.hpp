// The update package: a gzip-compressed tar archive holding exactly one
// regular file, the executable "lexorin".
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace lexorin::shell {

inline constexpr std::string_view kPackageEntry = "lexorin";

// The executable's bytes. Any other entry, a link, a path with a folder or
// "..", a damaged archive or an executable larger than `max_size` is refused.
std::expected<std::string, std::string> read_package(std::string_view archive, std::size_t max_size);

}  // namespace lexorin::shell
