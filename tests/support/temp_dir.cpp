/*
 * Ties a folder's life to an object and offers small helpers to read, write and list files.
 */
#include "support/temp_dir.hpp"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace lexorin::testing {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "lexorin-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so `pattern` holds the real folder name only after this
  // call.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // With an error_code a failed removal is not thrown out of the destructor, which would end the
  // test run.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string read_text(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void write_text(const std::filesystem::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
}

std::vector<std::string> file_names(const std::filesystem::path& folder) {
  std::vector<std::string> out;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    out.push_back(entry.path().filename().string());
  // directory_iterator promises no order, so sorting lets callers compare whole lists.
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace lexorin::testing
