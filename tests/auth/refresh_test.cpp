// Refresh, restore at start-up, status and sign-out against the fake provider
// and the real keychain.
#include "auth/refresh.hpp"

#include <nlohmann/json.hpp>

#include "commands/sign_in.hpp"
#include "fixture.hpp"

namespace lexorin::auth::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Compared as a whole vector, so a successful refresh must emit exactly these two names in this
// order; a missing, repeated or swapped event fails the test.
const std::vector<std::string> kRefreshEvents{"auth-token-refreshed", "auth-changed"};

class Refresh : public AuthFixture {
 protected:
  // Points a copy of the provider at loopback port 1, so the request ends without an HTTP answer.
  // That gives the "Token refresh failed: " text, distinct from "Token refresh error: ", which is
  // used when the provider did answer with an error status.
  Provider unreachable() {
    Provider p = provider();
    p.endpoints.identity_provider = "http://127.0.0.1:1";
    return p;
  }
};

TEST_F(Refresh, SilentRefreshWithRotation) {
  // The same token goes to the provider and into the state. If only the state had it, the provider
  // would refuse it with invalid_grant, as the "rt-unknown" tests show.
  idp.add_refresh_token("rt-seed");
  state->set_refresh_token("rt-seed");
  auto result = run(state->silent_refresh(provider(), emitter()));
  ASSERT_TRUE(result) << result.error().text;
  EXPECT_EQ(events(), kRefreshEvents);
  EXPECT_THAT(state->get_token().value_or(""), StartsWith("at-"));
  const auto rotated = state->get_refresh_token().value_or("");
  EXPECT_THAT(rotated, StartsWith("rt-"));
  EXPECT_NE(rotated, "rt-seed");
  // Memory and keychain must hold the same new token. The provider has invalidated "rt-seed" by
  // now, so a keychain still holding it could not restore the session at the next start.
  EXPECT_EQ(keychain_item(), rotated);
  EXPECT_FALSE(idp.refresh_token_valid("rt-seed"));

  // The request: eight members, sorted, for this token.
  const auto body = nlohmann::ordered_json::parse(idp.token_request_bodies().at(0));
  // The body is parsed as ordered_json because that type keeps the members in the order they were
  // sent. Plain nlohmann::json would sort them itself, and the order check would pass whatever the
  // order in the request.
  std::vector<std::string> keys;
  for (const auto& [k, v] : body.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"app_version", "arch", "client_id", "device_id", "grant_type",
                                            "locale", "os", "refresh_token"}));
  EXPECT_EQ(body["refresh_token"], "rt-seed");
  EXPECT_EQ(body["device_id"], device_info().device_id);
}

TEST_F(Refresh, WithoutRotationKeepsTheStoredToken) {
  idp.set_rotation(false);
  idp.add_refresh_token("rt-seed");
  state->set_refresh_token("rt-seed");
  // The keychain gets a different value from memory on purpose. If a refresh that brings no new
  // refresh token still wrote the keychain, the item would change to "rt-seed" and the last check
  // would fail.
  store_keychain_item("rt-seed-in-keychain");
  auto result = run(state->silent_refresh(provider(), emitter()));
  ASSERT_TRUE(result) << result.error().text;
  EXPECT_EQ(events(), kRefreshEvents);
  EXPECT_TRUE(state->get_token());
  EXPECT_EQ(state->get_refresh_token(), "rt-seed");
  EXPECT_EQ(keychain_item(), "rt-seed-in-keychain");
}

TEST_F(Refresh, FailuresLeaveTheStateAlone) {
  struct Row {
    const char* name;
    std::function<void()> arrange;
    bool use_unreachable;
    std::string error;  // prefix
    // The text alone cannot tell a refusal from an outage: "rejected" and "provider down" both
    // begin with "Token refresh error: ". This flag carries the difference, and it is true for the
    // invalid_grant row alone.
    bool token_refused;
  };
  // The first row arranges nothing, since "rt-unknown" was never registered and is refused anyway.
  // The number row shows that an access_token which is not a string counts as absent, not as a
  // parse failure.
  const Row rows[] = {
      {"rejected", [] {}, false,
       R"(Token refresh error: {"error":"invalid_grant","error_description":"unknown refresh token"})", true},
      {"provider down", [&] { idp.fail_next_token(devservice::TokenFailure::unavailable); }, false,
       "Token refresh error: the identity provider is down for maintenance", false},
      {"not json", [&] { idp.fail_next_token(devservice::TokenFailure::not_json); }, false,
       "Failed to parse refresh response: ", false},
      {"number as access token", [&] { idp.fail_next_token(devservice::TokenFailure::number_access); }, false,
       "No access_token in refresh response", false},
      {"no response", [] {}, true, "Token refresh failed: ", false},
  };
  // An old access token is in place so that the loop can see whether a failure clears or replaces
  // it. Neither token is set again between rows, so each row also relies on the previous one
  // having left them alone.
  state->set_token("at-old");
  state->set_refresh_token("rt-unknown");
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    row.arrange();
    auto result = run(state->silent_refresh(row.use_unreachable ? unreachable() : provider(), emitter()));
    ASSERT_FALSE(result);
    EXPECT_THAT(result.error().text, StartsWith(row.error));
    EXPECT_EQ(result.error().token_refused, row.token_refused);
    EXPECT_EQ(state->get_token(), "at-old");
    EXPECT_EQ(state->get_refresh_token(), "rt-unknown");
  }
  // Events accumulate until they are cleared, so one check after the loop covers all the rows.
  EXPECT_TRUE(events().empty());
  EXPECT_EQ(keychain_item(), std::unexpected(std::string("NoEntry")));

  state->clear_refresh_token();
  EXPECT_EQ(run(state->silent_refresh(provider(), emitter())),
            std::unexpected(RefreshFailure{"No refresh token available"}));
}

TEST_F(Refresh, AnswerCutShortCountsByItsStatus) {
  struct Row {
    long status;
    std::string error;  // exact, or a prefix when it ends in "…"
  };
  // The 400 row has no "…" and is matched exactly: the text must stop after the prefix, with no
  // fragment of the broken body in it. The 200 row is a prefix match, because the parser's own
  // message follows.
  const Row rows[] = {
      {400, "Token refresh error: "},  // the body that broke off reads as the empty text
      {200, "Failed to parse refresh response: …"},
  };
  state->set_token("at-old");
  state->set_refresh_token("rt-seed");
  for (const auto& row : rows) {
    SCOPED_TRACE(row.status);
    CutShortServer cut(row.status);
    Provider p = provider();
    p.endpoints.identity_provider = cut.base();
    auto result = run(state->silent_refresh(p, emitter()));
    ASSERT_FALSE(result);
    EXPECT_TRUE(error_matches(result.error().text, row.error));
    EXPECT_EQ(state->get_token(), "at-old");
    EXPECT_EQ(state->get_refresh_token(), "rt-seed");
  }
  EXPECT_TRUE(events().empty());
}

// Callers that arrive during a refresh join it. With rotation a second request carrying "rt-seed"
// would be refused, because the first one has already used that token up.
TEST_F(Refresh, ConcurrentCallersShareOneRequest) {
  idp.add_refresh_token("rt-seed");
  // The delay holds the first request open for 300 ms, so that the other two callers start while
  // it is still in flight.
  idp.set_token_delay_ms(300);
  state->set_refresh_token("rt-seed");
  std::vector<std::future<RefreshOutcome>> callers;
  // start() returns a future at once, which lets the three calls overlap. run() waits for each
  // result and would make them sequential.
  for (int i = 0; i < 3; ++i) callers.push_back(start(state->silent_refresh(provider(), emitter())));
  for (auto& c : callers) EXPECT_TRUE(c.get());
  EXPECT_EQ(idp.token_request_bodies().size(), 1u);
  // The events are shared too: three successful callers, but one pair of events, not three.
  EXPECT_EQ(events(), kRefreshEvents);
}

// Only the exact error text "auth-required" leads to a refresh. A trailing space, a capital
// letter, another error or a success comes back unchanged.
TEST_F(Refresh, MaybeSilentRefreshPassesOutcomesThrough) {
  using Outcome = std::expected<void, std::string>;
  // A refresh token the provider does not know makes an unwanted refresh visible twice: a request
  // body would be recorded, and the refusal would clear the token from the state.
  state->set_refresh_token("rt-unknown");
  for (const Outcome& outcome :
       {Outcome{}, Outcome(std::unexpected("auth-required ")), Outcome(std::unexpected("Auth-required")),
        Outcome(std::unexpected("other"))}) {
    EXPECT_EQ(run(commands::maybe_silent_refresh(outcome, *state, provider(), emitter())), outcome);
  }
  EXPECT_TRUE(idp.token_request_bodies().empty());
  EXPECT_EQ(state->get_refresh_token(), "rt-unknown");

  // With the exact error but no refresh token there is nothing to send, so the outcome passes
  // through and the provider sees no request.
  state->clear_refresh_token();
  const Outcome required = std::unexpected("auth-required");
  EXPECT_EQ(run(commands::maybe_silent_refresh(required, *state, provider(), emitter())), required);
  EXPECT_TRUE(idp.token_request_bodies().empty());
}

// The refresh is a side effect: even when it succeeds, the caller gets its original
// "auth-required" back. A caller must not read that error as a sign that the refresh failed.
TEST_F(Refresh, MaybeSilentRefreshSucceedsButStillReportsAuthRequired) {
  const std::expected<void, std::string> required = std::unexpected("auth-required");
  idp.add_refresh_token("rt-seed");
  state->set_refresh_token("rt-seed");
  EXPECT_EQ(run(commands::maybe_silent_refresh(required, *state, provider(), emitter())), required);
  EXPECT_EQ(events(), kRefreshEvents);
  EXPECT_TRUE(state->get_token());
}

// A refusal removes the refresh token from memory and keychain together; if the keychain item
// stayed, the next start would load the refused token again. The access token is left as it was,
// and no event is emitted.
TEST_F(Refresh, MaybeSilentRefreshForgetsARejectedToken) {
  const std::expected<void, std::string> required = std::unexpected("auth-required");
  state->set_token("at-old");
  state->set_refresh_token("rt-unknown");
  store_keychain_item("rt-unknown");
  EXPECT_EQ(run(commands::maybe_silent_refresh(required, *state, provider(), emitter())), required);
  EXPECT_EQ(state->get_refresh_token(), std::nullopt);
  EXPECT_EQ(keychain_item(), std::unexpected(std::string("NoEntry")));
  EXPECT_EQ(state->get_token(), "at-old");
  EXPECT_TRUE(events().empty());
}

// A refresh during a session that meets no network, or a provider in trouble, keeps the
// refresh token for the next try; only the provider's refusal forgets it.
TEST_F(Refresh, MaybeSilentRefreshKeepsTheTokenUnlessTheProviderRefusesIt) {
  struct Row {
    const char* name;
    devservice::TokenFailure failure;
    bool use_unreachable;
    bool kept;
  };
  // The first row uses TokenFailure::none because its request never reaches the provider; an armed
  // failure would stay pending there. The last row forces a refusal of a token that the provider
  // does know.
  const Row rows[] = {
      {"provider out of reach", devservice::TokenFailure::none, true, true},
      {"provider answers 503", devservice::TokenFailure::unavailable, false, true},
      {"provider answers not JSON", devservice::TokenFailure::not_json, false, true},
      {"provider refuses the token", devservice::TokenFailure::rejected, false, false},
  };
  const std::expected<void, std::string> required = std::unexpected("auth-required");
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Token, state and keychain item are set up again for each row, so a row does not depend on
    // what the one before kept or forgot.
    idp.add_refresh_token("rt-held");
    state->set_refresh_token("rt-held");
    store_keychain_item("rt-held");
    idp.fail_next_token(row.failure);
    EXPECT_EQ(run(commands::maybe_silent_refresh(
                  required, *state, row.use_unreachable ? unreachable() : provider(), emitter())),
              required);
    const std::optional<std::string> expected =
        row.kept ? std::optional<std::string>("rt-held") : std::nullopt;
    EXPECT_EQ(state->get_refresh_token(), expected);
    // Both sides fold "no token" into "none", which cannot be mistaken for "rt-held". A kept row
    // therefore compares "rt-held" with "rt-held", and the refused row "none" with "none".
    EXPECT_EQ(keychain_item().value_or("none"), expected.value_or("none"));
  }
  EXPECT_TRUE(events().empty());
}

// Unlike maybe_silent_refresh, this command keeps a refused token. It also takes no emitter, so
// even its success leaves the event list empty.
TEST_F(Refresh, CommandRefreshToken) {
  EXPECT_EQ(run(commands::refresh_token_with(*state, provider())),
            std::unexpected(std::string("no-refresh-token")));

  state->set_refresh_token("rt-unknown");
  for (int i = 0; i < 2; ++i) {  // a rejection keeps the token, so the next call sends it again
    auto rejected = run(commands::refresh_token_with(*state, provider()));
    ASSERT_FALSE(rejected);
    EXPECT_THAT(rejected.error(), StartsWith("Token refresh error: "));
    EXPECT_EQ(state->get_refresh_token(), "rt-unknown");
  }
  // Index 1 is the second request. Its presence shows that the second call really went to the
  // provider again with the same token, instead of repeating the first answer.
  EXPECT_THAT(idp.token_request_bodies().at(1), HasSubstr(R"("refresh_token":"rt-unknown")"));

  // Registering the very token that was refused twice turns the third call into a success without
  // touching the state.
  idp.add_refresh_token("rt-unknown");
  EXPECT_EQ(run(commands::refresh_token_with(*state, provider())), shell::CommandResult(nullptr));
  EXPECT_TRUE(state->get_token());
  EXPECT_EQ(keychain_item(), state->get_refresh_token().value_or("?"));
  EXPECT_TRUE(events().empty());
}

class Restore : public AuthFixture {
 protected:
  // Runs the start-up restore to its end and returns what it wrote to stderr. The tests compare
  // this log as a whole, so any additional line fails them.
  std::string restore() {
    ::testing::internal::CaptureStderr();
    run(startup_silent_refresh(*state, provider(), emitter()));
    return ::testing::internal::GetCapturedStderr();
  }
};

TEST_F(Restore, GoodTokenSignsIn) {
  idp.add_refresh_token("rt-stored-0123456789-0123456789-01234567");  // 40 characters
  store_keychain_item("rt-stored-0123456789-0123456789-01234567");
  // The log gives the token's length, not its text. The exact comparison would also catch a line
  // that printed the token.
  EXPECT_EQ(restore(),
            "[keyring] refresh token loaded successfully (40 chars)\n"
            "[startup] found refresh token in keyring, attempting silent refresh\n"
            "[startup] silent refresh succeeded\n");
  EXPECT_TRUE(state->startup_is_done());
  EXPECT_EQ(events(), kRefreshEvents);
  EXPECT_THAT(state->get_token().value_or(""), StartsWith("at-"));
  EXPECT_EQ(keychain_item(), state->get_refresh_token().value_or("?"));
}

TEST_F(Restore, RejectedTokenSignsOut) {
  // The item is in the keychain but was not registered with the provider, so it loads normally (10
  // characters) and is then refused.
  store_keychain_item("rt-revoked");
  EXPECT_EQ(restore(),
            "[keyring] refresh token loaded successfully (10 chars)\n"
            "[startup] found refresh token in keyring, attempting silent refresh\n"
            "[startup] silent refresh failed: Token refresh error: "
            R"({"error":"invalid_grant","error_description":"unknown refresh token"})"
            "\n");
  // Start-up counts as done after a failed refresh too; otherwise callers of wait_for_startup
  // would sit out their full timeout.
  EXPECT_TRUE(state->startup_is_done());
  EXPECT_EQ(state->get_refresh_token(), std::nullopt);
  EXPECT_EQ(keychain_item(), std::unexpected(std::string("NoEntry")));
  EXPECT_TRUE(events().empty());
}

// A start without network, or while the provider is down, begins signed out for this run
// but keeps the stored token: a later refresh signs the user in again.
TEST_F(Restore, WithoutTheProviderStartsSignedOutAndKeepsTheToken) {
  struct Row {
    const char* name;
    devservice::TokenFailure failure;
    bool unreachable;
    std::string logged;  // the start of the failure's text in the log
  };
  const Row rows[] = {
      {"provider out of reach", devservice::TokenFailure::none, true,
       "[startup] silent refresh failed: Token refresh failed: "},
      {"provider answers 503", devservice::TokenFailure::unavailable, false,
       "[startup] silent refresh failed: Token refresh error: the identity provider is down for "
       "maintenance\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row needs a fresh state. The previous row ended signed in, and with an access token
    // present the restore would return at once without trying the keychain.
    state = std::make_unique<AuthState>(endpoints);
    idp.add_refresh_token("rt-stored");
    store_keychain_item("rt-stored");
    idp.fail_next_token(row.failure);
    Provider p = provider();
    if (row.unreachable) p.endpoints.identity_provider = "http://127.0.0.1:1";
    ::testing::internal::CaptureStderr();
    run(startup_silent_refresh(*state, p, emitter()));
    const std::string log = ::testing::internal::GetCapturedStderr();
    // The two log lines must follow each other directly. The 503 row includes its newline and so
    // pins the full line, while the unreachable row pins only the start of the connection error.
    EXPECT_THAT(
        log, HasSubstr("[startup] found refresh token in keyring, attempting silent refresh\n" + row.logged));
    EXPECT_TRUE(state->startup_is_done());
    EXPECT_EQ(state->get_token(), std::nullopt);
    // The refresh token stays in memory as well as in the keychain, which is what lets the
    // silent_refresh below succeed without another load.
    EXPECT_EQ(state->get_refresh_token(), "rt-stored");
    EXPECT_EQ(keychain_item(), "rt-stored");
    EXPECT_TRUE(events().empty());

    // The provider back: the next refresh signs in with the kept token.
    ASSERT_TRUE(run(state->silent_refresh(provider(), emitter())));
    EXPECT_THAT(state->get_token().value_or(""), StartsWith("at-"));
    EXPECT_EQ(keychain_item(), state->get_refresh_token().value_or("?"));
    EXPECT_EQ(events(), kRefreshEvents);
    // The refresh above left a rotated item and two events behind. Without this cleanup the next
    // row's check for no events would fail.
    delete_from_keyring();
    clear_events();
  }
}

TEST_F(Restore, MissingTokenStartsSignedOut) {
  EXPECT_EQ(restore(),
            "[keyring] FAILED to load refresh token: NoEntry\n"
            "[startup] no refresh token in keyring, starting unauthenticated\n");
  EXPECT_TRUE(state->startup_is_done());
  // Without a stored token the restore stops before the network, and start-up is still marked
  // done.
  EXPECT_TRUE(idp.token_request_bodies().empty());
  EXPECT_TRUE(events().empty());
}

TEST_F(Restore, SignedInAlreadyMeansNothingToDo) {
  store_keychain_item("rt-stored");
  state->set_token("at-fresh");
  // Loading from the keychain logs a line on success and on failure, so an empty log shows that
  // the keychain was not read. The stored token also stays out of memory.
  EXPECT_EQ(restore(), "");
  EXPECT_TRUE(state->startup_is_done());
  EXPECT_EQ(state->get_refresh_token(), std::nullopt);
}

// Start-up is marked done once the refresh token is in memory, before the provider has answered.
// Waiters are thus not held up by a slow provider.
TEST_F(Restore, WaiterWakesBeforeTheRefreshEnds) {
  idp.add_refresh_token("rt-stored");
  // The answer is held back for 1.5 s, leaving a window in which the waiter must wake and the
  // event list must still be empty.
  idp.set_token_delay_ms(1500);
  store_keychain_item("rt-stored");
  // The lambda itself goes to co_spawn, which keeps it alive while its coroutine runs.
  auto waiter = asio::co_spawn(
      runtime.executor(),
      [&]() -> runtime::Task<std::optional<std::string>> {
        co_await state->wait_for_startup(std::chrono::seconds(10));
        co_return state->get_refresh_token();
      },
      asio::use_future);
  auto restoring = start(startup_silent_refresh(*state, provider(), emitter()));
  // The waiter finds the refresh token in memory while the refresh is still under way.
  EXPECT_EQ(waiter.get(), "rt-stored");
  EXPECT_TRUE(events().empty());
  // Waits for the refresh to finish: the events come only at its end, and the coroutine still uses
  // the state and the fake provider until then.
  restoring.get();
  EXPECT_EQ(events(), kRefreshEvents);
}

// The wait returns false when its time runs out and true once start-up is done. After
// mark_startup_done even a wait of 0 ms succeeds, because the flag stays set.
TEST_F(Restore, BoundedWaitForStartup) {
  EXPECT_FALSE(run(state->wait_for_startup(std::chrono::milliseconds(50))));
  state->mark_startup_done();
  EXPECT_TRUE(run(state->wait_for_startup(std::chrono::milliseconds(0))));
}

class Status : public AuthFixture {};

TEST_F(Status, AnswersFromTheUserInfoEndpoint) {
  EXPECT_EQ(run(commands::get_auth_status_with(*state, provider())),
            shell::CommandResult(shell::Json{{"logged_in", false}, {"email", nullptr}}));

  // The access token comes from a real refresh, since the user-info endpoint must recognise it
  // before the answer can be "logged in".
  idp.add_refresh_token("rt-seed");
  state->set_refresh_token("rt-seed");
  ASSERT_TRUE(run(state->silent_refresh(provider(), emitter())));
  EXPECT_EQ(run(commands::get_auth_status_with(*state, provider())),
            shell::CommandResult(shell::Json{{"logged_in", true}, {"email", "ada@example.com"}}));

  // A token that would end its header line is never sent, so it cannot carry a valid token in with it.
  const auto valid = state->get_token();
  ASSERT_TRUE(valid);
  state->set_token(*valid + "\r\nX-Extra: 1");
  EXPECT_EQ(run(commands::get_auth_status_with(*state, provider())),
            shell::CommandResult(shell::Json{{"logged_in", false}, {"email", nullptr}}));

  // An expired token: signed out as far as the answer goes, nothing cleared.
  state->set_token("at-expired");
  const auto refresh = state->get_refresh_token();
  EXPECT_EQ(run(commands::get_auth_status_with(*state, provider())),
            shell::CommandResult(shell::Json{{"logged_in", false}, {"email", nullptr}}));
  // A status query only reports. The refused access token and the refresh token both stay, so a
  // later refresh is still possible.
  EXPECT_EQ(state->get_token(), "at-expired");
  EXPECT_EQ(state->get_refresh_token(), refresh);
}

// The response status decides logged_in, and the body only supplies the email. Text that is not
// JSON, a numeric email, a missing email and an array each give a null email, not an error or a
// sign-out.
TEST_F(Status, OddUserInfoBodiesStillMeanSignedIn) {
  idp.add_refresh_token("rt-seed");
  state->set_refresh_token("rt-seed");
  ASSERT_TRUE(run(state->silent_refresh(provider(), emitter())));
  for (const char* body : {"not json", R"({"email":42})", R"({"sub":"x"})", R"(["ada@example.com"])"}) {
    idp.set_userinfo_body(body);
    EXPECT_EQ(run(commands::get_auth_status_with(*state, provider())),
              shell::CommandResult(shell::Json{{"logged_in", true}, {"email", nullptr}}))
        << body;
  }
}

TEST_F(Status, UserInfoBodyCutShortCountsByItsStatus) {
  state->set_token("at-any");
  // A 200 whose body breaks off still means signed in, with a null email; a 401 means signed out.
  // The L suffix makes the status a long, which is the type CutShortServer is given elsewhere too.
  for (const auto& [status, logged_in] : {std::pair{200L, true}, std::pair{401L, false}}) {
    SCOPED_TRACE(status);
    CutShortServer cut(status);
    Provider p = provider();
    p.endpoints.identity_provider = cut.base();
    EXPECT_EQ(run(commands::get_auth_status_with(*state, p)),
              shell::CommandResult(shell::Json{{"logged_in", logged_in}, {"email", nullptr}}));
  }
  EXPECT_EQ(state->get_token(), "at-any");
}

TEST_F(Status, LogoutClearsEverything) {
  state->set_token("at");
  state->set_refresh_token("rt");
  store_keychain_item("rt");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(commands::logout_with(*state), shell::CommandResult(nullptr));
  // A delete that finds its item logs nothing, so stderr output at sign-out means that the
  // keychain step did not go through.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(state->get_token(), std::nullopt);
  EXPECT_EQ(state->get_refresh_token(), std::nullopt);
  EXPECT_EQ(keychain_item(), std::unexpected(std::string("NoEntry")));
  EXPECT_EQ(run(commands::get_auth_status_with(*state, provider())),
            shell::CommandResult(shell::Json{{"logged_in", false}, {"email", nullptr}}));

  // Signed out already: the delete finds no item and says so.
  ::testing::internal::CaptureStderr();
  // Signing out twice is allowed: the command returns success again, and the missing item shows up
  // only in the log.
  EXPECT_EQ(commands::logout_with(*state), shell::CommandResult(nullptr));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[keyring] delete_from_entry failed: no refresh token item in the keychain\n");
}

}  // namespace
}  // namespace lexorin::auth::testing
