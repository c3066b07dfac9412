// Builds tar archives in memory for the update package tests: any entry name,
// type and content, gzip-compressed or not.
#pragma once

#include <string>
#include <vector>

namespace lexorin::testing {

struct TarEntry {
  enum class Kind { file, directory, symlink, hardlink };
  std::string name;
  std::string contents;  // for a file
  Kind kind = Kind::file;
  std::string link;  // for a symbolic or hard link
  int mode = 0755;
};

std::string make_tar(const std::vector<TarEntry>& entries, bool gzip = true);

}  // namespace lexorin::testing
