// A session whose keychain is unusable: no unlocked collection (the daemon is
// started on demand without one), or no session bus at all. Every keychain
// operation must fail quickly as an error; none may wait for a dialog.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "auth/auth_state.hpp"
#include "auth/keyring.hpp"

namespace lexorin::auth {
namespace {

using Clock = std::chrono::steady_clock;

void expect_every_operation_fails_fast() {
  const auto began = Clock::now();
  auto entry = refresh_token_entry();
  ASSERT_TRUE(entry);
  auto stored = entry->set_password("rt");
  ASSERT_FALSE(stored);
  EXPECT_NE(stored.error().short_name, "NoEntry");
  EXPECT_FALSE(entry->get_password());
  EXPECT_FALSE(entry->delete_credential());

  AuthState state;
  ::testing::internal::CaptureStderr();
  apply_token_pair(state, TokenPair{"at", "rt"}, *entry);
  EXPECT_EQ(AuthState::load_refresh_token_from_keyring(), std::nullopt);
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(log.rfind("[keyring] save_to_entry failed: ", 0), 0u) << log;
  EXPECT_NE(log.find("\n[keyring] FAILED to load refresh token: "), std::string::npos) << log;
  // The tokens stay in memory.
  EXPECT_EQ(state.get_token(), "at");
  EXPECT_EQ(state.get_refresh_token(), "rt");
  EXPECT_LT(Clock::now() - began, std::chrono::seconds(30));
}

TEST(NoKeyring, NoUnlockedCollection) { expect_every_operation_fails_fast(); }

TEST(NoKeyring, NoSessionBus) {
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/lexorin-test-bus", 1);
  unsetenv("DISPLAY");  // no autolaunch of a bus either
  expect_every_operation_fails_fast();
}

}  // namespace
}  // namespace lexorin::auth
