/*
 * Runs install_executable on files in temporary folders and judges it by what is on disk
 * afterwards: contents, mode, inode and the folder's full list of names. Comparing the whole list
 * makes a leftover working file fail a test even when the install itself reports success. The last
 * test checks running_executable against the kernel's own link to this process.
 */
#include "shell/update/install.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/temp_dir.hpp"

namespace lexorin::shell {
namespace {

using lexorin::testing::file_names;
using lexorin::testing::read_text;
using lexorin::testing::TempDir;
using lexorin::testing::write_text;
namespace fs = std::filesystem;

TEST(UpdateInstall, ReplacesTheFileAndKeepsItsMode) {
  for (const mode_t mode : {mode_t{0755}, mode_t{0750}, mode_t{0700}}) {
    TempDir dir;
    const fs::path target = dir.path() / "lexorin";
    write_text(target, "old");
    // chmod sets the mode exactly, whereas a mode given at creation would be narrowed by the
    // umask.
    ASSERT_EQ(::chmod(target.c_str(), mode), 0);
    struct stat before{};
    ASSERT_EQ(::stat(target.c_str(), &before), 0);

    auto installed = install_executable(target, "the new executable");
    ASSERT_TRUE(installed) << installed.error();
    EXPECT_EQ(read_text(target), "the new executable");
    struct stat after{};
    ASSERT_EQ(::stat(target.c_str(), &after), 0);
    // The mask keeps the permission, set-id and sticky bits and drops the file type that st_mode
    // also holds.
    EXPECT_EQ(after.st_mode & 07777, mode);
    EXPECT_NE(after.st_ino, before.st_ino) << "written in place instead of renamed";
    EXPECT_EQ(file_names(dir.path()), std::vector<std::string>{"lexorin"}) << "a stray file was left";
  }
}

TEST(UpdateInstall, FollowsTheTargetsFolderNotTheWorkingFolder) {
  TempDir dir;
  fs::create_directories(dir.path() / "app");
  const fs::path target = dir.path() / "app" / "lexorin";
  write_text(target, "old");
  ASSERT_TRUE(install_executable(target, "new"));
  EXPECT_EQ(file_names(dir.path() / "app"), std::vector<std::string>{"lexorin"});
  EXPECT_EQ(file_names(dir.path()), std::vector<std::string>{"app"});
}

// Uses one path in two states: first absent, so installing only replaces and never creates, then a
// folder.
TEST(UpdateInstall, FailuresLeaveTheOldFileAndNoNewOne) {
  TempDir dir;
  const fs::path target = dir.path() / "lexorin";

  auto missing = install_executable(target, "new");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().starts_with("cannot read " + target.string())) << missing.error();
  EXPECT_TRUE(file_names(dir.path()).empty());

  fs::create_directories(target);
  auto folder = install_executable(target, "new");
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error(), target.string() + " is not a regular file");
  EXPECT_EQ(file_names(dir.path()), std::vector<std::string>{"lexorin"});
}

TEST(UpdateInstall, RunningExecutableIsThisTestProgram) {
  auto exe = running_executable();
  ASSERT_TRUE(exe) << exe.error();
  EXPECT_TRUE(fs::is_regular_file(*exe)) << *exe;
  // Compares the files themselves, not the spelling of their paths.
  EXPECT_TRUE(fs::equivalent(*exe, "/proc/self/exe"));
}

}  // namespace
}  // namespace lexorin::shell
