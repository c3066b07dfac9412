// The action list against the fake service, for the rows that need no keychain.
#include "fixture.hpp"
#include "service/service_client.hpp"

namespace lexorin::testing {
namespace {

using devservice::Piece;
using devservice::Reply;

// Each test follows one path: it sets a token or scripts a reply, runs the command to its end
// through get_actions, then checks both the answer and the requests the fake service recorded. The
// second check matters because a right message could still hide a repeated or unwanted request.
class ActionsTest : public ServiceTest {
 protected:
  shell::CommandResult get_actions(std::string api_host = {}) {
    // Blocks until the task has finished, so a test can read the recorded requests straight after
    // the call.
    return run_task(rt, commands::get_actions_with(*state, deps(std::move(api_host))));
  }
};

TEST_F(ActionsTest, SignedInGetsTheListInTheServicesOrderWithOneRequest) {
  state->set_token("tok-1");
  // One action comes as an object with an extra member `x`, the other as a bare array read by
  // position; both forms are accepted and `x` is dropped. "b" stands before "a" so that a sorted
  // list would fail the test.
  api.script("/v1/actions",
             {json_reply(200, R"( [{"key":"b","label":"B","icon":"ib","x":{"y":1}},["a","A","ia"]] )")});
  const auto result = get_actions();
  ASSERT_TRUE(result.has_value()) << result.error();
  // The members in their record order: key, label, icon.
  EXPECT_EQ(result->dump(), R"([{"key":"b","label":"B","icon":"ib"},{"key":"a","label":"A","icon":"ia"}])");
  const auto received = api.received("/v1/actions");
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].method, "GET");
  EXPECT_EQ(received[0].authorization, "Bearer tok-1");
  EXPECT_EQ(received[0].body, "");
}

TEST_F(ActionsTest, WithoutATokenTheRequestGoesWithoutAuthorization) {
  const auto result = get_actions();
  ASSERT_TRUE(result.has_value()) << result.error();
  // No reply is scripted here, so the service answers with its own list.
  EXPECT_EQ(result->size(), 3u);  // the demo's actions
  const auto received = api.received("/v1/actions");
  ASSERT_EQ(received.size(), 1u);
  EXPECT_FALSE(received[0].authorization.has_value());
}

TEST_F(ActionsTest, EmptyArrayIsAnEmptyList) {
  api.script("/v1/actions", {json_reply(200, "[]")});
  const auto result = get_actions();
  ASSERT_TRUE(result.has_value()) << result.error();
  // An empty list is a success, not a parse failure.
  EXPECT_EQ(result->dump(), "[]");
}

// Rows of the failure table that end without the recovery reaching a refresh.
TEST_F(ActionsTest, FailureTable) {
  // Puts the 401 row after start-up; StartUpNeverMarkedDoneGivesUnauthenticated covers the same
  // reply without this call.
  state->mark_startup_done();
  const std::string parse = "Failed to parse actions response: ";
  struct Case {
    const char* name;
    Reply reply;
    std::string expected;  // the whole answer, or its beginning when it ends in ": "
    std::size_t requests;
  };
  // The redirect rows 301, 303, 307 and 308 report their own status, while 401, 403 and 302 end as
  // unauthenticated. An expected text ending in ": ", as in `parse`, fixes only the beginning,
  // since the parser's detail follows it.
  const Case cases[] = {
      {"500", json_reply(500, "boom"), "API returned status 500 Internal Server Error", 1},
      {"404", json_reply(404, "{}"), "API returned status 404 Not Found", 1},
      {"301 is not followed", json_reply(301, "", {{"Location", "/v1/flags"}}),
       "API returned status 301 Moved Permanently", 1},
      {"303", json_reply(303, "", {{"Location", "/v1/flags"}}), "API returned status 303 See Other", 1},
      {"307", json_reply(307, "", {{"Location", "/v1/flags"}}), "API returned status 307 Temporary Redirect",
       1},
      {"308", json_reply(308, "", {{"Location", "/v1/flags"}}), "API returned status 308 Permanent Redirect",
       1},
      {"an object", json_reply(200, R"({"key":"k","label":"l","icon":"i"})"), parse, 1},
      {"icon null", json_reply(200, R"([{"key":"k","label":"l","icon":null}])"), parse, 1},
      {"icon missing", json_reply(200, R"([{"key":"k","label":"l"}])"), parse, 1},
      {"member twice", json_reply(200, R"([{"key":"k","label":"l","icon":"i","label":"m"}])"), parse, 1},
      {"text after the array", json_reply(200, R"([] [])"), parse, 1},
      {"two strings", json_reply(200, R"([["k","l"]])"), parse, 1},
      {"not JSON", json_reply(200, "<html>"), parse, 1},
      {"401, signed out after start-up", json_reply(401, "{}"), std::string(service::kUnauthenticated), 1},
      {"403, signed out", json_reply(403, "{}"), std::string(service::kUnauthenticated), 1},
      {"302 to the sign-in, signed out",
       json_reply(302, "", {{"Location", "https://id.example.com/oauth2/v1/authorize?x=1"}}),
       std::string(service::kUnauthenticated), 1},
      {"302 elsewhere, signed out: the configuration message is set aside",
       json_reply(302, "", {{"Location", host + "/v1/actions"}}), std::string(service::kUnauthenticated), 1},
  };
  for (const auto& c : cases) {
    api.script("/v1/actions", {c.reply});
    // The service's record grows over the whole table, so each row counts from where the last one
    // ended: the third row starts at 2, ends at 3 and has made 1 request.
    const std::size_t before = api.received("/v1/actions").size();
    const auto result = get_actions();
    ASSERT_FALSE(result.has_value()) << c.name;
    EXPECT_TRUE(error_matches(result.error(), c.expected)) << c.name;
    EXPECT_EQ(api.received("/v1/actions").size() - before, c.requests) << c.name;
  }
  // Nobody is signed in, so even the 401, 403 and 302 rows must give up without trying a refresh.
  EXPECT_EQ(refreshes, 0);
}

TEST_F(ActionsTest, PlainHttpElsewhereThanThisComputerIsRefusedUnsent) {
  state->set_token("secret");
  const auto result = get_actions("http://api.example.invalid");
  ASSERT_FALSE(result.has_value());
  // The whole text is compared because a name under .invalid never resolves: a failed lookup would
  // also be an error, and only this message shows that the scheme was refused.
  EXPECT_EQ(
      result.error(),
      "Failed to fetch actions: plain http refused for api.example.invalid: use https (plain http is only "
      "for 127.0.0.0/8, ::1 and localhost)");
  // This computer by name still works over plain http.
  const auto listed = get_actions("http://localhost:" + std::to_string(port));
  EXPECT_TRUE(listed.has_value()) << listed.error();
}

TEST_F(ActionsTest, TransportFailuresUseTheFetchText) {
  // The service's own address without its scheme: it must not be guessed as plain http.
  const std::string schemeless = host.substr(std::string("http://").size());
  for (const std::string& api_host : {closed_host(), std::string("no-scheme-host"),
                                      std::string("ftp://127.0.0.1:1"), std::string(" "), schemeless}) {
    const auto result = get_actions(api_host);
    ASSERT_FALSE(result.has_value()) << api_host;
    EXPECT_TRUE(result.error().starts_with("Failed to fetch actions: "))
        << api_host << ": " << result.error();
    // Some cause must follow the prefix; the prefix alone would tell the user nothing.
    EXPECT_GT(result.error().size(), std::string("Failed to fetch actions: ").size());
  }
  EXPECT_TRUE(api.received("/v1/actions").empty());
}

TEST_F(ActionsTest, StartUpNeverMarkedDoneGivesUnauthenticated) {
  api.script("/v1/actions", {json_reply(401, "{}")});
  const auto result = get_actions();
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), service::kUnauthenticated);
  EXPECT_EQ(api.received("/v1/actions").size(), 1u);
}

TEST_F(ActionsTest, NoAnswerWithinTenSecondsIsAFetchFailure) {
  Reply stalled = json_reply(200, "[]");
  // Not even the status line arrives, so this counts as a failed fetch; the next test stalls after
  // the head and gets the parse text instead.
  stalled.stall_before_head = true;
  api.script("/v1/actions", {stalled});
  const auto result = get_actions();
  ASSERT_FALSE(result.has_value());
  EXPECT_TRUE(result.error().starts_with("Failed to fetch actions: ")) << result.error();
}

TEST_F(ActionsTest, ABodyStillUnreadAfterTenSecondsIsAParseFailure) {
  // Status 200 and `[["k","l",` arrive while `"i"]]` is held back. Together they would be a valid
  // list of one action, so the failure comes from the wait and not from the content.
  api.script("/v1/actions", {Reply{200, {}, {Piece{"[[\"k\",\"l\","}, Piece{"\"i\"]]", {}, true}}}});
  const auto result = get_actions();
  ASSERT_FALSE(result.has_value());
  EXPECT_TRUE(result.error().starts_with("Failed to parse actions response: ")) << result.error();
}

}  // namespace
}  // namespace lexorin::testing

namespace lexorin::testing {
namespace {

TEST_F(ActionsTest, ATokenThatWouldEndTheHeaderIsNeverSent) {
  // Written out as it is, the line break would close the Authorization line and make `X-Injected:
  // 1` a header of its own.
  state->set_token("tok\r\nX-Injected: 1");
  const auto result = get_actions();
  ASSERT_FALSE(result.has_value());
  EXPECT_TRUE(result.error().starts_with("Failed to fetch actions: ")) << result.error();
  // The request must fail before anything is sent, not be sent with a shortened token.
  EXPECT_TRUE(api.received("/v1/actions").empty());
}

}  // namespace
}  // namespace lexorin::testing
