// The feature flags against the fake service, for the rows that need no keychain.
#include "fixture.hpp"
#include "service/service_client.hpp"

namespace lexorin::testing {
namespace {

using devservice::Piece;
using devservice::Reply;

// These tests fetch the flags through get_feature_flags_with and compare either the returned
// object or the error text. Each call goes through run_task, so the service's record is complete
// when the assertions read it. The state starts without tokens, so a refused request has nothing
// to refresh with and the identity provider stays out of play. Replies are scripted per path
// before the call, and an explicit api_host replaces the fixture's host for the transport
// failures.
class FlagsTest : public ServiceTest {
 protected:
  shell::CommandResult get_flags(std::string api_host = {}) {
    return run_task(rt, commands::get_feature_flags_with(*state, deps(std::move(api_host))));
  }
};

TEST_F(FlagsTest, TheObjectPassesThrough) {
  struct Case {
    const char* body;
    const char* expected;
  };
  // Whitespace around the object is accepted and nested values and nulls survive. With a duplicate
  // key the last one wins: {"a":1,"a":2} yields a = 2.
  const Case cases[] = {
      {"{}", "{}"},
      {" {\"a\":true,\"b\":1.5,\"c\":\"x\",\"d\":{\"e\":[null,false]},\"f\":null} \n",
       R"({"a":true,"b":1.5,"c":"x","d":{"e":[null,false]},"f":null})"},
      {R"({"a":1,"a":2})", R"({"a":2})"},
  };
  for (const auto& c : cases) {
    api.script("/v1/flags", {json_reply(200, c.body)});
    const auto result = get_flags();
    ASSERT_TRUE(result.has_value()) << c.body << ": " << result.error();
    // The order of the members is not fixed: compare as sorted objects.
    EXPECT_EQ(nlohmann::json(*result), nlohmann::json::parse(c.expected)) << c.body;
  }
}

TEST_F(FlagsTest, SignedOutTheRequestGoesWithoutAuthorization) {
  const auto result = get_flags();
  ASSERT_TRUE(result.has_value()) << result.error();
  const auto received = api.received("/v1/flags");
  ASSERT_EQ(received.size(), 1u);
  EXPECT_FALSE(received[0].authorization.has_value());

  // The token is read from the state at each call, so the second request, at(1), carries it
  // without anything being rebuilt.
  state->set_token("t");
  ASSERT_TRUE(get_flags().has_value());
  EXPECT_EQ(api.received("/v1/flags").at(1).authorization, "Bearer t");
}

TEST_F(FlagsTest, FailureTable) {
  // The trailing ": " makes error_matches treat this as a beginning that some reason must follow;
  // the other expectations must match the whole text.
  const std::string parse = "Failed to parse feature flags response: ";
  const std::string auth(service::kAuthRequired);
  struct Case {
    const char* name;
    Reply reply;
    std::string expected;  // the whole answer, or its beginning when it ends in ": "
  };
  // A 302 means "auth-required" only when its Location is a sign-in address; elsewhere, or without
  // a Location, it is an unexpected redirect. A 307 or 308 is reported by its status whatever the
  // Location says. With status 200 the body must be exactly one JSON object, with neither a
  // byte-order mark before it nor text after it.
  const Case cases[] = {
      {"401 without a refresh token: no wait, no unauthenticated", json_reply(401, "{}"), auth},
      {"403", json_reply(403, "{}"), auth},
      {"302 to the sign-in", json_reply(302, "", {{"Location", "https://id.example.com/authorize"}}), auth},
      {"302 elsewhere", json_reply(302, "", {{"Location", host + "/v1/flags"}}),
       std::string(service::kUnexpectedRedirect)},
      {"302 without Location", json_reply(302, ""), std::string(service::kUnexpectedRedirect)},
      {"307", json_reply(307, "", {{"Location", "https://id.example.com/oauth2/x"}}),
       "API returned status 307 Temporary Redirect"},
      {"308", json_reply(308, "", {{"Location", "/v1/flags"}}), "API returned status 308 Permanent Redirect"},
      {"500", json_reply(500, "{}"), "API returned status 500 Internal Server Error"},
      {"an array", json_reply(200, "[]"), parse},
      {"a string", json_reply(200, R"("flags")"), parse},
      {"null", json_reply(200, "null"), parse},
      {"not JSON", json_reply(200, "{"), parse},
      {"text after the object", json_reply(200, "{} x"), parse},
      {"a byte-order mark before the object", json_reply(200, "\xEF\xBB\xBF{}"), parse},
      // Written out again, a value this deep would exhaust the stack.
      {"nested too deep",
       json_reply(200, "{\"a\":" + std::string(100000, '[') + std::string(100000, ']') + "}"), parse},
  };
  for (const auto& c : cases) {
    api.script("/v1/flags", {c.reply});
    // Requests accumulate over the rows, so the difference counts this row's alone; exactly one
    // shows that the call neither retries nor follows a redirect.
    const std::size_t before = api.received("/v1/flags").size();
    const auto result = get_flags();
    ASSERT_FALSE(result.has_value()) << c.name;
    EXPECT_TRUE(error_matches(result.error(), c.expected)) << c.name;
    EXPECT_EQ(api.received("/v1/flags").size() - before, 1u) << c.name;
  }
  EXPECT_EQ(refreshes, 0);
}

TEST_F(FlagsTest, TransportFailureUsesTheFetchText) {
  // A port where nothing listens, an address without a scheme, and a name under the reserved
  // .invalid domain, which does not resolve. All fail before any answer exists, hence the "fetch"
  // text and not the "parse" one.
  for (const std::string& api_host : {closed_host(), host.substr(std::string("http://").size()),
                                      std::string("http://api.example.invalid")}) {
    const auto result = get_flags(api_host);
    ASSERT_FALSE(result.has_value()) << api_host;
    EXPECT_TRUE(result.error().starts_with("Failed to fetch feature flags: ")) << result.error();
  }
  EXPECT_TRUE(api.received("/v1/flags").empty());
}

TEST_F(FlagsTest, ABodyStillUnreadAfterTenSecondsIsAParseFailure) {
  // The second piece is held until api.release(), which this test does not call, so the head and
  // {"a": arrive and the rest stays out. Since the status was already received, the timeout counts
  // as a parse failure. The wait fits within the 30 seconds of run_task.
  api.script("/v1/flags", {Reply{200, {}, {Piece{"{\"a\":"}, Piece{"true}", {}, true}}}});
  const auto result = get_flags();
  ASSERT_FALSE(result.has_value());
  EXPECT_TRUE(result.error().starts_with("Failed to parse feature flags response: ")) << result.error();
}

}  // namespace
}  // namespace lexorin::testing
