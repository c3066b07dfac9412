// A real gnome-keyring whose login collection is locked, as on a desktop that
// logs in by itself: storing the sign-in and reading it at start-up ask the
// keyring to unlock, which asks the user through its prompter. Here gcr's mock
// prompter answers on D-Bus in the user's place, so no dialog is ever shown.
// Runs under tests/support/with-desktop (without --keyring: this program starts
// the keyring daemon itself, pointed at the mock prompter).
#define GCR_API_SUBJECT_TO_CHANGE
#include <gcr/gcr-base.h>
#include <gtest/gtest.h>
#include <libsecret/secret.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "auth/auth_state.hpp"
#include "auth/keyring.hpp"
#include "commands/sign_in.hpp"
#include "handles/glib.hpp"

namespace lexorin::auth {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr const char* kPassword = "lexorin-test";

template <class F>
bool eventually(F condition, std::chrono::milliseconds limit = 10s) {
  const auto end = Clock::now() + limit;
  while (Clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(20ms);
  }
  return condition();
}

// Whether the keyring daemon owns its name on the session bus; asking does not start one.
bool secrets_on_the_bus() {
  GError* error = nullptr;
  const handles::GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
  const handles::GErrorPtr no_bus(error);
  if (!bus) return false;
  const handles::GVariantPtr reply(g_dbus_connection_call_sync(
      bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
      g_variant_new("(s)", "org.freedesktop.secrets"), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 2000,
      nullptr, &error));
  const handles::GErrorPtr no_reply(error);
  if (!reply) return false;
  gboolean owned = FALSE;
  g_variant_get(reply.get(), "(b)", &owned);
  return owned;
}

SecretService* service() {
  GError* error = nullptr;
  SecretService* s = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
  const handles::GErrorPtr failed(error);
  return s;  // the shared instance: one reference, released at exit
}

// The default collection's lock, looked up afresh; nothing when there is no such collection.
std::optional<bool> default_collection_locked() {
  SecretService* s = service();
  if (!s) return std::nullopt;
  GError* error = nullptr;
  const handles::GObjectPtr<SecretCollection> collection(secret_collection_for_alias_sync(
      s, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error));
  const handles::GErrorPtr failed(error);
  if (!collection) return std::nullopt;
  return secret_collection_get_locked(collection.get());
}

void lock_default_collection() {
  SecretService* s = service();
  ASSERT_NE(s, nullptr);
  GError* raw = nullptr;
  const handles::GObjectPtr<SecretCollection> collection(
      secret_collection_for_alias_sync(s, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &raw));
  handles::GErrorPtr error(raw);
  ASSERT_NE(collection, nullptr) << (error ? error->message : "no default collection");
  GList objects{collection.get(), nullptr, nullptr};
  secret_service_lock_sync(s, &objects, nullptr, nullptr, &raw);
  error.reset(raw);
  ASSERT_EQ(error, nullptr) << error->message;
  ASSERT_EQ(default_collection_locked(), true);
}

// The keyring daemon of this session, with the login collection made from kPassword, and
// the mock prompter that it asks instead of showing a dialog.
class KeyringWithMockPrompter : public ::testing::Environment {
 public:
  void SetUp() override {
    const gchar* prompter = gcr_mock_prompter_start();
    ASSERT_NE(prompter, nullptr);
    int input[2];
    ASSERT_EQ(pipe(input), 0);
    daemon_ = fork();
    ASSERT_GE(daemon_, 0);
    if (daemon_ == 0) {
      dup2(input[0], STDIN_FILENO);
      close(input[0]);
      close(input[1]);
      setenv("GNOME_KEYRING_TEST_PROMPTER", prompter, 1);
      execlp("gnome-keyring-daemon", "gnome-keyring-daemon", "--foreground", "--unlock",
             "--components=secrets", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(input[0]);
    ASSERT_EQ(write(input[1], kPassword, std::char_traits<char>::length(kPassword)),
              static_cast<ssize_t>(std::char_traits<char>::length(kPassword)));
    close(input[1]);
    // Only then may libsecret connect: before, it would start a daemon of its own through the bus.
    ASSERT_TRUE(eventually(secrets_on_the_bus)) << "the keyring daemon did not come up";
    ASSERT_TRUE(eventually([] { return default_collection_locked() == false; }))
        << "the keyring daemon did not come up with an unlocked login collection";
  }

  void TearDown() override {
    if (daemon_ > 0) {
      kill(daemon_, SIGTERM);
      waitpid(daemon_, nullptr, 0);
    }
    gcr_mock_prompter_stop();
  }

 private:
  pid_t daemon_ = -1;
};

class LockedKeyring : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto entry = refresh_token_entry()) (void)entry->delete_credential();
    lock_default_collection();
  }
  void TearDown() override { EXPECT_FALSE(gcr_mock_prompter_is_expecting()) << "a prompt was not shown"; }

  static std::expected<KeyringEntry, KeyringError> entry_with_bound(std::chrono::milliseconds bound) {
    auto entry = refresh_token_entry();
    if (entry) entry->set_unlock_bound(bound);
    return entry;
  }
};

struct Answer {
  const char* name;
  void (*expect)();
  bool unlocked;
};
const Answer kAnswers[] = {
    {"password given", [] { gcr_mock_prompter_expect_password_ok(kPassword, nullptr); }, true},
    {"prompt dismissed", [] { gcr_mock_prompter_expect_password_cancel(); }, false},
};

// Storing the sign-in after the browser came back: the keyring asks to be unlocked.
TEST_F(LockedKeyring, StoringTheSignInAsksToUnlock) {
  for (const auto& answer : kAnswers) {
    SCOPED_TRACE(answer.name);
    lock_default_collection();
    answer.expect();
    auto entry = entry_with_bound(20s);
    ASSERT_TRUE(entry);
    AuthState state;
    ::testing::internal::CaptureStderr();
    commands::apply_login_tokens(state, "at", "rt-signed-in", *entry);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(state.get_refresh_token(), "rt-signed-in");  // in memory whatever the keychain said
    if (answer.unlocked) {
      EXPECT_EQ(log, "");
      EXPECT_EQ(default_collection_locked(), false);
      EXPECT_EQ(refresh_token_entry()->get_password(), "rt-signed-in");
    } else {
      EXPECT_EQ(log, "[keyring] save_to_entry failed: the keychain is locked\n");
      EXPECT_EQ(default_collection_locked(), true);
    }
  }
}

// The restore at start-up reads a token stored while the keyring was open.
TEST_F(LockedKeyring, TheRestoreAsksToUnlock) {
  for (const auto& answer : kAnswers) {
    SCOPED_TRACE(answer.name);
    lock_default_collection();
    gcr_mock_prompter_expect_password_ok(kPassword, nullptr);
    ASSERT_TRUE(refresh_token_entry()->set_password("rt-from-earlier"));
    lock_default_collection();
    answer.expect();
    ::testing::internal::CaptureStderr();
    const auto token = AuthState::load_refresh_token_from_keyring();
    const std::string log = ::testing::internal::GetCapturedStderr();
    if (answer.unlocked) {
      EXPECT_EQ(token, "rt-from-earlier");
      EXPECT_EQ(log, "[keyring] refresh token loaded successfully (15 chars)\n");
    } else {
      EXPECT_EQ(token, std::nullopt);
      EXPECT_EQ(log, "[keyring] FAILED to load refresh token: Locked\n");
      EXPECT_EQ(default_collection_locked(), true);
    }
  }
}

// Nobody answers: the call gives up at the bound and the keychain counts as locked; the
// dialog stays for the user, and the keyring stays up.
TEST_F(LockedKeyring, AnUnansweredPromptEndsTheCallAtTheBound) {
  gcr_mock_prompter_set_delay_msec(4'000);
  gcr_mock_prompter_expect_password_ok(kPassword, nullptr);
  auto entry = entry_with_bound(500ms);
  ASSERT_TRUE(entry);
  const auto began = Clock::now();
  const auto stored = entry->set_password("rt");
  const auto waited = Clock::now() - began;
  gcr_mock_prompter_set_delay_msec(0);
  ASSERT_FALSE(stored);
  EXPECT_EQ(stored.error().short_name, "Locked");
  EXPECT_LT(waited, 3s);  // well before the answer
  // The user answers later: the keyring unlocks and is still there.
  EXPECT_TRUE(eventually([] { return default_collection_locked() == false; }));
}

}  // namespace
}  // namespace lexorin::auth

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new lexorin::auth::KeyringWithMockPrompter);
  return RUN_ALL_TESTS();
}
