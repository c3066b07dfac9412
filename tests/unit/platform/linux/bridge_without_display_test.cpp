// The bridge of this machine in a process with no display and no session bus: each
// operation fails with its own error, and the permission operations still answer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "platform/platform_bridge.hpp"

namespace lexorin::platform {
namespace {

// gtest builds a new fixture for each test, so the two tests do not share a bridge object.
class BridgeWithoutDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    // This changes the environment of the whole process and nothing puts it back, so tests that
    // run later in the same process find both variables unset.
    unsetenv("DISPLAY");
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
  }
  std::unique_ptr<PlatformBridge> bridge = make_bridge();
};

TEST_F(BridgeWithoutDisplay, EachOperationFailsWithItsOwnError) {
  struct Case {
    const char* operation;
    // The operations have different result types, so each case wraps its call in a function that
    // gives just the error.
    std::function<std::optional<CaptureError>()> run;
    CaptureError expected;
  };
  // Success becomes an empty optional, which the ASSERT_TRUE below reports as a failure of that
  // operation.
  const auto error_of = [](const auto& result) -> std::optional<CaptureError> {
    if (result) return std::nullopt;
    return result.error();
  };
  // The expected texts name macOS interfaces although this is the Linux bridge. They are compared
  // exactly, so rewording one in the bridge breaks its case here.
  const Case cases[] = {
      {"get_cursor_position", [&] { return error_of(bridge->get_cursor_position()); },
       CaptureError::unknown("Failed to create CGEventSource")},
      {"send_key_event", [&] { return error_of(bridge->send_key_event(kKeyV, kFlagCommand)); },
       CaptureError::unknown("Failed to create CGEventSource")},
      {"hide_application", [&] { return error_of(bridge->hide_application()); },
       CaptureError::unknown("Failed to get NSApplication class")},
      {"get_active_app_bundle_id", [&] { return error_of(bridge->get_active_app_bundle_id()); },
       CaptureError::unknown("Failed to get NSWorkspace class")},
      {"activate_app_by_bundle_id", [&] { return error_of(bridge->activate_app_by_bundle_id("Gedit")); },
       CaptureError::unknown("Failed to get running applications")},
  };
  for (const auto& c : cases) {
    const auto error = c.run();
    ASSERT_TRUE(error) << c.operation;
    EXPECT_EQ(error->display(), c.expected.display()) << c.operation;
    EXPECT_EQ(*error, c.expected) << c.operation;
  }
}

TEST_F(BridgeWithoutDisplay, PermissionOperationsAnswerWithoutABus) {
  EXPECT_FALSE(bridge->has_accessibility_permission());
  // The request answers true even without a bus, but the permission still reads false afterwards.
  // A true answer here therefore does not mean that permission was granted.
  EXPECT_TRUE(bridge->request_accessibility_permission());
  EXPECT_FALSE(bridge->has_accessibility_permission());
}

}  // namespace
}  // namespace lexorin::platform
