// The update check in a process of its own: killed at random moments during
// the install, and run as a user who may not write the installed file's folder.
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "fixture.hpp"

// Runs the updater as a child process against the scripted https feed, then looks at what is left
// of the installed file and its folder. The fixture serves a signed 0.5.0 package and puts the
// project's public key in a file, because the child gets its settings as command-line arguments.
// The kill test spawns the child directly, so that it holds a pid to signal. The other two go
// through output_of and compare the printed text. In all three, the installed path must end up
// holding one whole executable, old or new.
extern char** environ;

namespace lexorin::update_testing {
namespace {

using lexorin::testing::read_text;
using lexorin::testing::write_text;
using Clock = std::chrono::steady_clock;

constexpr const char* kFeed = "/v1/updates/latest";

class RunnerTest : public UpdateTest {
 protected:
  // The base SetUp comes first because the lines after it already use the https server. The
  // signature is made over the same pkg bytes that are served at /p, so an undisturbed run
  // installs 0.5.0.
  void SetUp() override {
    UpdateTest::SetUp();
    const Material& m = material();
    const std::string pkg = package_of(m.new_exe);
    https->answer("/p", Answer{200, pkg});
    https->answer(kFeed, Answer{200, feed("0.5.0", https->base() + "/p", sign(m.project, pkg))});
    key_file = dir.path() / "key.b64";
    // One test runs the child as uid 65534. That user must be able to enter this folder and read
    // the key, hence the wider modes set next.
    write_text(key_file, m.project.public_key_base64);
    ::chmod(dir.path().c_str(), 0755);
    ::chmod(key_file.c_str(), 0644);
  }

  // The order is fixed by position: the full-disk test replaces args[3], the installed path.
  std::vector<std::string> runner_args() const {
    return {UPDATE_RUNNER, https->base(), material().cert.string(), target.string(), key_file.string()};
  }

  // Returns -1 when the child cannot be started. The argv pointers point into args, which outlives
  // the call.
  static pid_t spawn(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's result line would otherwise mix with the test's own output; the kill test judges
    // the file instead.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }

  // Wraps each argument in single quotes for a shell, so spaces survive but an argument must not
  // itself hold a single quote. The trailing blank lets more text be appended.
  static std::string quoted(const std::vector<std::string>& args) {
    std::string out;
    for (const auto& a : args) out += "'" + a + "' ";
    return out;
  }

  fs::path key_file;
};

TEST_F(RunnerTest, AKillAtAnyMomentLeavesTheOldOrTheNewExecutableWhole) {
  const Material& m = material();
  // One whole run sets the span in which the kills fall.
  const auto start = Clock::now();
  ASSERT_EQ(output_of(quoted(runner_args())), "true\n");
  const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
  ASSERT_EQ(read_text(target), m.new_exe);

  std::mt19937 random(std::random_device{}());
  // Half the kills anywhere in the run, half in its last third, where the install happens.
  std::uniform_int_distribution<long> anywhere(0, whole.count() * 11 / 10);
  // For a whole run of 300000 us, the even rounds draw from 0 to 330000 and the odd ones from
  // 200000 to 330000. The extra tenth lets some kills come after the install is done.
  std::uniform_int_distribution<long> late(whole.count() * 2 / 3, whole.count() * 11 / 10);
  int old_left = 0, new_left = 0, caught_writing = 0;
  constexpr int kRounds = 80;
  for (int round = 0; round < kRounds; ++round) {
    // A round may have installed the new executable, so each starts from a fresh old copy.
    target = install_old();
    const pid_t pid = spawn(runner_args());
    // A pid of -1 must not get past here: kill with -1 signals every process the user may signal.
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::microseconds(round % 2 ? late(random) : anywhere(random)));
    ::kill(pid, SIGKILL);
    // A child that has already exited keeps its pid until waitpid collects it, so the kill cannot
    // hit another process. Waiting also ensures the file is read after the child is gone.
    int status = 0;
    ::waitpid(pid, &status, 0);

    const std::string now = read_text(target);
    if (now == m.old_exe) {
      ++old_left;
      // Running the file checks more than its bytes: it must still have its execute permission.
      EXPECT_EQ(output_of("'" + target.string() + "'"), "0.4.4\n") << "round " << round;
    } else if (now == m.new_exe) {
      ++new_left;
      EXPECT_EQ(output_of("'" + target.string() + "'"), "0.5.0\n") << "round " << round;
    } else {
      ADD_FAILURE() << "round " << round << ": the executable is neither the old nor the new one ("
                    << now.size() << " bytes)";
    }
    // A kill before the rename may leave the unfinished new file, never under the executable's name.
    for (const auto& name : folder_names()) {
      EXPECT_TRUE(name == "lexorin" || name.starts_with(".lexorin.update-")) << name;
      if (name != "lexorin") {
        ++caught_writing;
        // Removing files during the loop is fine, since folder_names returned its own list.
        fs::remove(target.parent_path() / name);
      }
    }
  }
  std::printf(
      "after %d kills: old executable %d times (%d while the new one was being written), new executable %d "
      "times"
      " (a whole run takes %lld us)\n",
      kRounds, old_left, caught_writing, new_left, static_cast<long long>(whole.count()));
}

TEST_F(RunnerTest, AFolderThatCannotBeWrittenLeavesTheOldFileUntouched) {
  const fs::path folder = target.parent_path();
  // Creating or renaming a file needs write permission on the folder, whatever the mode of the
  // file itself.
  ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
  std::vector<std::string> args = runner_args();
  // root writes anywhere: run as nobody.
  const std::string prefix = ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  // The folder is made writable again straight after the run, before the checks.
  const std::string out = output_of(prefix + quoted(args));
  ::chmod(folder.c_str(), 0755);
  EXPECT_EQ(out, "Failed to install update: cannot write in " + folder.string() + ": Permission denied\n");
  EXPECT_EQ(read_text(target), material().old_exe);
  EXPECT_EQ(folder_names(), std::vector<std::string>{"lexorin"});
  EXPECT_EQ(https->hits_of("/p"), 1) << "the package was to be downloaded and verified first";
}

TEST_F(RunnerTest, AFullDiskLeavesTheOldFileUntouched) {
  if (::geteuid() != 0) GTEST_SKIP() << "a small private file system needs root";
  // A 1 MiB file system of its own, in a private mount namespace: the old executable fits, the new one does
  // not.
  const fs::path full = dir.path() / "full";
  fs::create_directories(full);
  const fs::path old_copy = dir.path() / "old";
  write_text(old_copy, material().old_exe);
  std::vector<std::string> args = runner_args();
  args[3] = (full / "lexorin").string();
  // The steps are joined with &&, so "same" appears only if the runner exits with 0 even while it
  // reports the failed install. cmp prints nothing for equal files, and ls -A would list an
  // unfinished file whose name starts with a dot.
  const std::string script = "mount -t tmpfs -o size=1m tmpfs '" + full.string() + "' && cp -p '" +
                             target.string() + "' '" + full.string() + "/lexorin' && " + quoted(args) +
                             " && cmp '" + old_copy.string() + "' '" + full.string() +
                             "/lexorin' && echo same && ls -A '" + full.string() + "'";
  // The private mount namespace takes the small file system away when the shell ends. The double
  // quotes around the script leave its single quotes for the inner shell.
  const std::string out = output_of("unshare -m sh -c \"" + script + "\" 2>&1");
  EXPECT_EQ(
      out,
      "Failed to install update: cannot write the new executable: No space left on device\nsame\nlexorin\n");
}

}  // namespace
}  // namespace lexorin::update_testing
