// A terminal emulator told by what makes it one: its process holds a pseudo-terminal master.
// Real processes with real descriptors; the program in a terminal holds only the slave side.
#include "platform/linux/terminal.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace lexorin::platform {
namespace {

enum class Holds { kMaster, kSlaveOnly, kNothing };

// A child process that holds what `holds` says until it is killed; its pid.
pid_t child_holding(Holds holds) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return -1;
  const std::string slave = ptsname(master);
  int ready[2];
  if (pipe(ready) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(ready[0]);
    if (holds != Holds::kMaster) close(master);
    if (holds == Holds::kSlaveOnly && open(slave.c_str(), O_RDWR | O_NOCTTY) < 0) _exit(1);
    (void)!write(ready[1], "r", 1);
    for (;;) pause();
  }
  close(ready[1]);
  char byte = 0;
  const bool started = read(ready[0], &byte, 1) == 1;
  close(ready[0]);
  // Only now: a slave cannot be opened once every descriptor of its master is closed.
  close(master);
  return started ? pid : -1;
}

void end(pid_t pid) {
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

TEST(PseudoTerminal, OnlyTheMasterSideMakesATerminal) {
  const std::pair<Holds, bool> cases[] = {
      {Holds::kMaster, true}, {Holds::kSlaveOnly, false}, {Holds::kNothing, false}};
  for (const auto& [holds, expected] : cases) {
    const pid_t pid = child_holding(holds);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(holds_pseudo_terminal_master(pid), expected) << static_cast<int>(holds);
    end(pid);
  }
}

TEST(PseudoTerminal, NoProcessIsNoTerminal) {
  const pid_t pid = child_holding(Holds::kMaster);
  ASSERT_GT(pid, 0);
  end(pid);
  EXPECT_FALSE(holds_pseudo_terminal_master(pid));
  EXPECT_FALSE(holds_pseudo_terminal_master(0));
  EXPECT_FALSE(holds_pseudo_terminal_master(-1));
}

}  // namespace
}  // namespace lexorin::platform
