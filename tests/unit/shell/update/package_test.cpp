/*
 * Builds small archives in memory with make_tar and passes them to read_package, which must return
 * the bytes of a single regular file named "lexorin" or an error. The accepted cases cover binary
 * contents and the exact size limit. The refused ones cover wrong names, entry types and counts,
 * sizes, missing compression and archives cut short.
 */
#include "shell/update/package.hpp"

#include <gtest/gtest.h>

#include "support/tar_gz.hpp"

namespace lexorin::shell {
namespace {

using lexorin::testing::make_tar;
using lexorin::testing::TarEntry;
using Kind = TarEntry::Kind;

// Small enough to test both sides of the limit cheaply: 1024 bytes pass and 1025 are refused.
constexpr std::size_t kLimit = 1024;

TEST(UpdatePackage, ReadsTheOneExecutable) {
  // The literal is split because E is a hex digit and would otherwise join the \x7f escape. The
  // 300 zero bytes before "tail" show that contents are not cut at the first zero.
  const std::string elf = std::string(
                              "\x7f"
                              "ELF") +
                          std::string(300, '\0') + "tail";
  auto read = read_package(make_tar({{.name = "lexorin", .contents = elf}}), kLimit);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(*read, elf);
  // Exactly at the limit is still accepted.
  auto full = read_package(make_tar({{.name = "lexorin", .contents = std::string(kLimit, 'x')}}), kLimit);
  ASSERT_TRUE(full) << full.error();
  EXPECT_EQ(full->size(), kLimit);
}

// A folder entry fails on its name, not its type, because it is stored as "lexorin/" with a slash.
// In "folder first" the error names "bin/", so the first bad entry ends the reading even though a
// good one follows.
TEST(UpdatePackage, RefusesEverythingElse) {
  struct Row {
    const char* name;
    std::string archive;
    const char* error;  // the start of the error, after "the package is not valid: "
  };
  const std::string exe = "#!/bin/sh\necho new\n";
  const Row rows[] = {
      {"parent folder", make_tar({{.name = "../lexorin", .contents = exe}}),
       "its entry \"../lexorin\" is not"},
      {"in a folder", make_tar({{.name = "bin/lexorin", .contents = exe}}),
       "its entry \"bin/lexorin\" is not"},
      {"dot slash", make_tar({{.name = "./lexorin", .contents = exe}}), "its entry \"./lexorin\" is not"},
      {"absolute", make_tar({{.name = "/usr/bin/lexorin", .contents = exe}}),
       "its entry \"/usr/bin/lexorin\""},
      {"other name", make_tar({{.name = "lexorin.sh", .contents = exe}}), "its entry \"lexorin.sh\" is not"},
      {"symbolic link", make_tar({{.name = "lexorin", .kind = Kind::symlink, .link = "/bin/sh"}}),
       "\"lexorin\" is not a regular file"},
      {"hard link", make_tar({{.name = "lexorin", .kind = Kind::hardlink, .link = "/bin/sh"}}),
       "\"lexorin\" is not a regular file"},
      {"folder", make_tar({{.name = "lexorin", .kind = Kind::directory}}), "its entry \"lexorin/\" is not"},
      {"folder first",
       make_tar({{.name = "bin", .kind = Kind::directory}, {.name = "lexorin", .contents = exe}}),
       "its entry \"bin/\" is not"},
      {"two copies",
       make_tar({{.name = "lexorin", .contents = exe}, {.name = "lexorin", .contents = "#!/bin/sh\n"}}),
       "it holds more than one entry"},
      {"a second file", make_tar({{.name = "lexorin", .contents = exe}, {.name = "README", .contents = "x"}}),
       "it holds more than one entry (\"README\")"},
      {"empty archive", make_tar({}), "it holds no \"lexorin\""},
      {"empty file", make_tar({{.name = "lexorin", .contents = ""}}), "\"lexorin\" is empty"},
      {"past the limit", make_tar({{.name = "lexorin", .contents = std::string(kLimit + 1, 'x')}}),
       "\"lexorin\" is larger than 1024 bytes"},
      {"not compressed", make_tar({{.name = "lexorin", .contents = exe}}, false),
       "it is not gzip-compressed"},
      {"not an archive", std::string("just some text, not gzip at all"), ""},
      {"nothing", std::string(), ""},
  };
  for (const Row& row : rows) {
    auto read = read_package(row.archive, kLimit);
    ASSERT_FALSE(read) << row.name;
    // The last two rows have an empty error, so for them only this shared beginning is compared.
    const std::string prefix = std::string("the package is not valid: ") + row.error;
    EXPECT_TRUE(read.error().starts_with(prefix)) << row.name << "\n  gave: " << read.error();
  }
}

TEST(UpdatePackage, RefusesATruncatedArchive) {
  const std::string whole =
      make_tar({{.name = "lexorin", .contents = std::string(600, 'a') + std::string(600, 'b')}});
  // Half cuts into the compressed data, 30 bytes less removes at least the 8-byte gzip trailer,
  // and 20 bytes leave little more than the 10-byte gzip header. The limit of 4096 is well above
  // the 1200 bytes of contents, so size cannot be the cause of the refusal.
  for (const std::size_t keep : {whole.size() / 2, whole.size() - 30, std::size_t{20}}) {
    auto read = read_package(std::string_view(whole).substr(0, keep), 4096);
    EXPECT_FALSE(read) << "kept " << keep << " of " << whole.size() << " bytes";
  }
}

}  // namespace
}  // namespace lexorin::shell
