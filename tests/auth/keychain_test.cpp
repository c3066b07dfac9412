// The keychain item in a real gnome-keyring daemon.
#include <cstdlib>

#include "fixture.hpp"

namespace lexorin::auth::testing {
namespace {

class Keychain : public AuthFixture {};

TEST_F(Keychain, StoreLoadDelete) {
  auto entry = refresh_token_entry();
  ASSERT_TRUE(entry);
  ASSERT_TRUE(entry->set_password("first"));
  ASSERT_TRUE(entry->set_password("second"));  // replaces, never a second item
  EXPECT_EQ(entry->get_password().value_or(""), "second");
  ASSERT_TRUE(entry->delete_credential());
  auto gone = entry->get_password();
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().short_name, "NoEntry");
  // Found by service and account by other clients too.
  store_keychain_item("visible");
  EXPECT_EQ(std::system("test \"$(secret-tool lookup service lexorin account refresh_token)\" = visible"), 0);
}

TEST_F(Keychain, LoadLogsTheByteCount) {
  const std::string token = "t\xC3\xA9st";  // 4 characters, 5 bytes
  store_keychain_item(token);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(AuthState::load_refresh_token_from_keyring(), token);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[keyring] refresh token loaded successfully (5 chars)\n");
}

TEST_F(Keychain, MissingItem) {
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(AuthState::load_refresh_token_from_keyring(), std::nullopt);
  delete_from_keyring();  // nothing to delete: silent
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[keyring] FAILED to load refresh token: NoEntry\n");
}

TEST_F(Keychain, ApplyTokenPair) {
  auto entry = refresh_token_entry();
  ASSERT_TRUE(entry);
  apply_token_pair(*state, TokenPair{"at-1", "rt-1"}, *entry);
  EXPECT_EQ(state->get_token(), "at-1");
  EXPECT_EQ(state->get_refresh_token(), "rt-1");
  EXPECT_EQ(keychain_item(), "rt-1");
  apply_token_pair(*state, TokenPair{"at-2", std::nullopt}, *entry);
  EXPECT_EQ(state->get_token(), "at-2");
  EXPECT_EQ(state->get_refresh_token(), "rt-1");
  EXPECT_EQ(keychain_item(), "rt-1");
  state->clear_refresh_token();  // memory only
  EXPECT_EQ(keychain_item(), "rt-1");
}

// Storing and reading ask a locked keychain to unlock (tests/auth/locked_keyring answers that
// prompt); removing the item never does: a locked keychain is then an error, at once.
TEST_F(Keychain, LockedKeychainDeleteIsAnErrorNotADialog) {
  store_keychain_item("rt-locked");
  // Lock the default collection through the Secret Service itself (no prompt is needed to lock).
  ASSERT_EQ(std::system("timeout 5 gdbus call --session --dest org.freedesktop.secrets "
                        "--object-path /org/freedesktop/secrets --method org.freedesktop.Secret.Service.Lock "
                        "\"[objectpath '/org/freedesktop/secrets/collection/login']\" >/dev/null"),
            0);
  const auto began = std::chrono::steady_clock::now();
  auto entry = refresh_token_entry();
  ASSERT_TRUE(entry);
  auto deleted = entry->delete_credential();
  ASSERT_FALSE(deleted);
  EXPECT_EQ(deleted.error().short_name, "Locked");
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(10));
}

}  // namespace
}  // namespace lexorin::auth::testing
