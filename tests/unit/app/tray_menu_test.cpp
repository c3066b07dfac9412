// The tray menu's Open item admits one opening at a time, and the opening
// lowers its flag when it ends. Runs without a display or a session bus: the
// capture finds nothing and there is no panel window to show.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "app/assembly.hpp"
#include "app/tray.hpp"
#include "commands/states.hpp"
#include "shell/app.hpp"

namespace lexorin::app {
namespace {

using namespace std::chrono_literals;

class TrayMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("DISPLAY");
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ASSERT_TRUE(app::manage_states(builder));
  }

  std::atomic<bool>& in_progress() { return *builder.handle().state<commands::TrayToggleInProgress>().flag; }

  // Waits, within a bound, for the flag to take `value`.
  bool flag_becomes(bool value) {
    for (int i = 0; i < 1000; ++i) {
      if (in_progress().load() == value) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }

  shell::Builder builder;
};

TEST_F(TrayMenu, OpenRunsAndLowersTheFlagWhenItEnds) {
  on_tray_menu_event(builder.handle(), kOpenItem);
  EXPECT_TRUE(flag_becomes(false));
  // The next Open is admitted again.
  on_tray_menu_event(builder.handle(), kOpenItem);
  EXPECT_TRUE(flag_becomes(false));
}

TEST_F(TrayMenu, OpenDoesNothingWhileAnEarlierOpenIsAtWork) {
  in_progress().store(true);
  on_tray_menu_event(builder.handle(), kOpenItem);
  // A started opening would have lowered the flag by now.
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(in_progress().load());
}

// Help is left out: it starts the desktop's browser (road.tray checks it with a recording one).
TEST_F(TrayMenu, OtherItemsLeaveTheFlagAlone) {
  for (const char* id : {kCheckForUpdatesItem, "Open-lexorin", "open-lexorin ", ""}) {
    on_tray_menu_event(builder.handle(), id);
    EXPECT_FALSE(in_progress().load()) << id;
  }
}

TEST(TrayHelp, IsTheWebSitesHelpPage) { EXPECT_EQ(help_url(), "https://lexorin.app/help"); }

}  // namespace
}  // namespace lexorin::app
