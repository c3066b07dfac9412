// The sign-in recovery of the action list and the feature flags. These touch
// the keychain item, so they run inside a private session with a throw-away
// keychain.
#include "auth/keyring.hpp"
#include "fixture.hpp"
#include "service/service_client.hpp"

namespace lexorin::testing {
namespace {

using devservice::Piece;
using devservice::Reply;

// These tests drive the action list and the feature flags into a refused sign-in and follow what
// the recovery does. The service accepts only kFreshAccess unless a test lifts that, and the
// fixture's /oauth/token handler decides by the refresh token whether the refresh succeeds, is
// rejected or meets an outage. A recovery shows in several places: the state, the keychain, the
// emitted events, the refresh count and the recorded requests. After a successful refresh the
// action list is requested again, while the flags are not. The keychain item outlives a test's
// state, so SetUp clears it.
std::optional<std::string> keychain_token() {
  auto entry = auth::refresh_token_entry();
  if (!entry) return std::nullopt;
  auto token = entry->get_password();
  if (!token) return std::nullopt;
  return *token;
}

// Returns void because the ASSERT macros require it; a failed one leaves this helper only.
void put_in_keychain(const std::string& token) {
  auto entry = auth::refresh_token_entry();
  ASSERT_TRUE(entry.has_value()) << entry.error().message;
  ASSERT_TRUE(entry->set_password(token).has_value());
}

class RecoveryTest : public ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    // The result is ignored because there is usually no item to delete. Without this step a token
    // left by an earlier test could satisfy or spoil the keychain checks.
    if (auto entry = auth::refresh_token_entry()) (void)entry->delete_credential();
    api.require_token(kFreshAccess);
  }
  shell::CommandResult get_actions() { return run_task(rt, commands::get_actions_with(*state, deps())); }
  shell::CommandResult get_flags() { return run_task(rt, commands::get_feature_flags_with(*state, deps())); }
  // An empty entry stands for a request sent without an Authorization header, so the list shows
  // both how many requests were made and with which token.
  std::vector<std::optional<std::string>> authorizations(const std::string& path) {
    std::vector<std::optional<std::string>> out;
    for (const auto& r : api.received(path)) out.push_back(r.authorization);
    return out;
  }
};

TEST_F(RecoveryTest, ExpiredTokenIsRefreshedAndTheRequestRetriedOnce) {
  state->set_token("access-stale");
  state->set_refresh_token(kGoodRefresh);
  state->mark_startup_done();
  const auto result = get_actions();
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_EQ(result->size(), 3u);
  // The stale token is refused, refresh-good is exchanged for access-fresh, and the second request
  // carries the new token.
  EXPECT_EQ(authorizations("/v1/actions"),
            (std::vector<std::optional<std::string>>{"Bearer access-stale",
                                                     std::string("Bearer ") + kFreshAccess}));
  EXPECT_EQ(refreshes, 1);
  EXPECT_EQ(state->get_token(), kFreshAccess);
  // The provider hands out a new refresh token with each refresh, so the rotated one must replace
  // the old in memory and in the keychain alike.
  EXPECT_EQ(state->get_refresh_token(), kRotatedRefresh);
  EXPECT_EQ(keychain_token(), kRotatedRefresh);
  EXPECT_EQ(events.items(), (std::vector<std::string>{"auth-token-refreshed", "auth-changed"}));
}

TEST_F(RecoveryTest, RejectedRefreshForgetsTheRefreshTokenAndKeepsTheAccessToken) {
  state->set_token("access-stale");
  // The handler does not know this token and answers 400 invalid_grant, which is a verdict on the
  // token itself, unlike an outage.
  state->set_refresh_token("refresh-revoked");
  // Stored first so that its absence afterwards proves a deletion; SetUp leaves the keychain
  // empty.
  put_in_keychain("refresh-revoked");
  const auto result = get_actions();
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), service::kAuthRequired);
  EXPECT_EQ(api.received("/v1/actions").size(), 1u);
  EXPECT_FALSE(state->get_refresh_token().has_value());
  EXPECT_FALSE(keychain_token().has_value());
  EXPECT_EQ(state->get_token(), "access-stale");
  EXPECT_TRUE(events.items().empty());
}

// No network, or the provider in trouble, says nothing about the refresh token: both calls
// answer "auth-required" for now and keep it, in memory and in the keychain, for the next try.
TEST_F(RecoveryTest, AProviderDownOrOutOfReachKeepsTheRefreshToken) {
  struct Row {
    const char* name;
    bool out_of_reach;
    std::function<shell::CommandResult()> call;
  };
  const auto actions = [this] { return get_actions(); };
  const auto flags = [this] { return get_flags(); };
  const Row rows[] = {
      {"actions, provider answers 503", false, actions},
      {"actions, provider out of reach", true, actions},
      {"flags, provider answers 503", false, flags},
      {"flags, provider out of reach", true, flags},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The provider's address is fixed when the state is built, so each row gets a new AuthState.
    // The row's call looks up state when it runs and therefore uses the new one.
    auth::Endpoints endpoints = auth::compiled_endpoints();
    endpoints.identity_provider = row.out_of_reach ? closed_host() : host;
    state = std::make_unique<auth::AuthState>(endpoints);
    state->set_token("access-stale");
    state->set_refresh_token(kOutageRefresh);
    state->mark_startup_done();
    put_in_keychain(kOutageRefresh);
    const auto result = row.call();
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), service::kAuthRequired);
    EXPECT_EQ(state->get_refresh_token(), kOutageRefresh);
    EXPECT_EQ(keychain_token(), kOutageRefresh);
    EXPECT_EQ(state->get_token(), "access-stale");
  }
  EXPECT_TRUE(events.items().empty());
}

TEST_F(RecoveryTest, CalledDuringTheStartUpWaitRefreshesWhatTheRestoreFound) {
  // Spawned rather than passed to run_task, because the test has to act while the call is still
  // pending.
  auto future = asio::co_spawn(rt.executor(), commands::get_actions_with(*state, deps()), asio::use_future);
  // Waiting for the first request ensures that it left before any token existed; the service
  // refuses it, and the call then depends on what start-up brings.
  ASSERT_TRUE(api.wait_for("/v1/actions", 1, kBound));
  // The restore finds a token and marks start-up done before its own refresh.
  state->set_refresh_token(kGoodRefresh);
  // Marked only after the refresh token is set, so that a call woken by the mark finds the token.
  state->mark_startup_done();
  ASSERT_EQ(future.wait_for(kBound), std::future_status::ready);
  const auto result = future.get();
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_EQ(api.received("/v1/actions").size(), 2u);
  EXPECT_EQ(refreshes, 1);
}

TEST_F(RecoveryTest, ARedirectElsewhereIsRefreshedThenReportedWhenItRepeats) {
  state->set_refresh_token(kGoodRefresh);
  api.require_token(std::nullopt);
  // The single scripted reply answers both requests, so the retry meets the same redirect. That
  // second redirect is reported without another refresh, which keeps the count at 1.
  api.script("/v1/actions", {json_reply(302, "", {{"Location", host + "/v1/actions"}})});
  const auto result = get_actions();
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), service::kUnexpectedRedirect);
  EXPECT_EQ(api.received("/v1/actions").size(), 2u);
  EXPECT_EQ(refreshes, 1);
}

TEST_F(RecoveryTest, RetriedAnswerRefusedAgainAfterASecondRefresh) {
  state->set_refresh_token(kGoodRefresh);
  api.script("/v1/actions", {json_reply(401, "{}")});
  const auto result = get_actions();
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), service::kAuthRequired);
  EXPECT_EQ(api.received("/v1/actions").size(), 2u);
  // The first refusal spends refresh-good and the retry's refusal spends refresh-rotated, which
  // the provider also accepts. There is no third request: the call ends with "auth-required" after
  // two.
  EXPECT_EQ(refreshes, 2);
}

TEST_F(RecoveryTest, RetriedAnswerThatFailsOtherwiseIsReportedAsItIs) {
  state->set_refresh_token(kGoodRefresh);
  api.require_token(std::nullopt);
  // The 401 sets off the refresh and the 500 answers the retry; the caller sees the retry's
  // failure, not the first one.
  api.script("/v1/actions", {json_reply(401, "{}"), json_reply(500, "{}")});
  auto result = get_actions();
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), "API returned status 500 Internal Server Error");

  // The earlier round left refresh-rotated in the state, so this round can refresh without setting
  // a token again. Here the retry is redirected to a sign-in address, which counts as
  // "auth-required".
  api.script("/v1/actions",
             {json_reply(403, "{}"), json_reply(302, "", {{"Location", "https://id/oauth2/x"}})});
  result = get_actions();
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), service::kAuthRequired);

  // The retry succeeds with an array, but its element 1 is not an action object, so the answer
  // fails to parse.
  api.script("/v1/actions", {json_reply(401, "{}"), json_reply(200, "[1]")});
  result = get_actions();
  ASSERT_FALSE(result.has_value());
  EXPECT_TRUE(result.error().starts_with("Failed to parse actions response: ")) << result.error();
}

TEST_F(RecoveryTest, FlagsRefreshOnceAndStillAnswerAuthRequired) {
  state->set_token("access-stale");
  state->set_refresh_token(kGoodRefresh);
  const auto result = get_flags();
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), service::kAuthRequired);
  // One request only: the refresh renews the state for a later call, while this call still reports
  // "auth-required".
  EXPECT_EQ(api.received("/v1/flags").size(), 1u);
  EXPECT_EQ(refreshes, 1);
  EXPECT_EQ(state->get_token(), kFreshAccess);
  EXPECT_EQ(events.items(), (std::vector<std::string>{"auth-token-refreshed", "auth-changed"}));
}

TEST_F(RecoveryTest, FlagsWithARejectedRefreshForgetTheRefreshToken) {
  state->set_refresh_token("refresh-revoked");
  // As with the actions, the stored copy must exist beforehand for the final check to show that
  // the rejection removed it.
  put_in_keychain("refresh-revoked");
  const auto result = get_flags();
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), service::kAuthRequired);
  EXPECT_FALSE(state->get_refresh_token().has_value());
  EXPECT_FALSE(keychain_token().has_value());
}

}  // namespace
}  // namespace lexorin::testing
