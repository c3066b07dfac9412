// Which session the application runs in, decided without a desktop.
#include "shell/desktop_session.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace lexorin::shell {
namespace {

// A non-empty WAYLAND_DISPLAY settles it, even against a session type of x11. An empty one counts
// as unset, and then only the session type "wayland" gives true.
TEST(DesktopSession, AWaylandSessionIsKnownByItsDisplayOrItsSessionType) {
  using Env = std::map<std::string, std::string>;
  const std::vector<std::pair<Env, bool>> cases = {
      {{}, false},
      {{{"XDG_SESSION_TYPE", "x11"}, {"DISPLAY", ":0"}}, false},
      {{{"WAYLAND_DISPLAY", ""}}, false},
      {{{"WAYLAND_DISPLAY", "wayland-0"}}, true},
      {{{"WAYLAND_DISPLAY", "wayland-0"}, {"XDG_SESSION_TYPE", "x11"}}, true},
      {{{"XDG_SESSION_TYPE", "wayland"}}, true},
      {{{"XDG_SESSION_TYPE", "tty"}}, false},
  };
  for (const auto& [env, wayland] : cases) {
    // Stands in for the process environment, so the test changes no real variable. A missing name
    // gives nullopt, while a variable set to "" gives an empty string; the third case depends on
    // that difference.
    const auto lookup = [&env](const char* name) -> std::optional<std::string> {
      auto it = env.find(name);
      return it == env.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
    std::string shown;
    for (const auto& [k, v] : env) shown += k + "=" + v + " ";
    EXPECT_EQ(wayland_session(lookup), wayland) << shown;
  }
}

}  // namespace
}  // namespace lexorin::shell
