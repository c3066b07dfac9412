// The analytics post against the fake service: bodies byte for byte.
#include "fixture.hpp"

namespace lexorin::testing {
namespace {

using devservice::Piece;
using devservice::Reply;

// Each test posts events one at a time through post_analytics_event and then inspects what the
// fake service recorded. The post helper runs the task to its end with run_task and uses the
// fixture's own host when api_host is empty, so a test can aim elsewhere. Recorded requests pile
// up within a test, which is why the tests count them.
class AnalyticsTest : public ServiceTest {
 protected:
  void post(std::string event, std::optional<nlohmann::json> data, std::optional<std::string> token = {},
            std::string api_host = {}) {
    if (api_host.empty()) api_host = host;
    run_task(rt, commands::post_analytics_event(rt.blocking_pool().get_executor(), std::move(api_host),
                                                std::move(token), std::move(event), std::move(data)));
  }
};

TEST_F(AnalyticsTest, BodiesAreSentByteForByte) {
  struct Case {
    const char* event;
    const char* data;  // nullptr: absent
    const char* body;
  };
  // Null data becomes {}, other non-object values pass unchanged, and object keys come out sorted
  // at every depth. The report_os member is an instruction and is not sent: true puts client_os
  // "linux" over the caller's "other", false just drops out.
  const Case cases[] = {
      {"panel_opened", nullptr, R"({"data":{},"event":"panel_opened"})"},
      {"panel_opened", "null", R"({"data":{},"event":"panel_opened"})"},
      {"action_run", R"({"zeta":[{"b":2,"a":1}],"report_os":true,"alpha":"x","client_os":"other"})",
       R"({"data":{"alpha":"x","client_os":"linux","zeta":[{"a":1,"b":2}]},"event":"action_run"})"},
      {"settings", R"({"report_os":false,"k":1})", R"({"data":{"k":1},"event":"settings"})"},
      {"s", R"("just text")", R"({"data":"just text","event":"s"})"},
      {"a", R"([1,"two",{"y":0,"x":0}])", R"({"data":[1,"two",{"x":0,"y":0}],"event":"a"})"},
      {"u", R"({"t":"caf\u00e9\n"})", "{\"data\":{\"t\":\"caf\xC3\xA9\\n\"},\"event\":\"u\"}"},
  };
  std::size_t n = 0;
  for (const auto& c : cases) {
    std::optional<nlohmann::json> data;
    if (c.data) data = nlohmann::json::parse(c.data);
    post(c.event, data);
    // Waits for the n-th request of this test, so that back() below is the one just posted.
    ASSERT_TRUE(api.wait_for("/v1/analytics/track", ++n, kBound));
    const auto received = api.received("/v1/analytics/track").back();
    EXPECT_EQ(received.body, c.body);
    EXPECT_EQ(received.method, "POST");
    EXPECT_EQ(received.content_type, "application/json");
    EXPECT_FALSE(received.authorization.has_value());
  }
}

TEST_F(AnalyticsTest, TheTokenOfTheMomentGoesAlong) {
  post("e", std::nullopt, std::string("tok"));
  ASSERT_TRUE(api.wait_for("/v1/analytics/track", 1, kBound));
  EXPECT_EQ(api.received("/v1/analytics/track").at(0).authorization, "Bearer tok");
}

TEST_F(AnalyticsTest, RedirectsAreNotFollowed) {
  std::size_t posted = 0;
  for (const int status : {301, 302, 303, 307, 308}) {
    // The Location is the tracked path itself, so a followed redirect would be recorded there too
    // and push the count past posted.
    api.script("/v1/analytics/track", {Reply{status, {{"Location", "/v1/analytics/track"}}, {}}});
    // The post ends when its answer's head arrived; a followed redirect would have posted again by then.
    post("e", std::nullopt, std::string("tok"));
    EXPECT_EQ(api.received("/v1/analytics/track").size(), ++posted) << status;
  }
}

TEST_F(AnalyticsTest, FailuresAreDroppedSilently) {
  api.script("/v1/analytics/track", {Reply{500, {}, {Piece{"down"}}}});
  post("e", std::nullopt);  // ends without a report
  post("e", std::nullopt, std::nullopt, closed_host());
  post("e", std::nullopt, std::nullopt, "not a url");
  post("e", std::nullopt, std::string("tok"), host.substr(std::string("http://").size()));
  EXPECT_EQ(api.received("/v1/analytics/track").size(), 1u);
}

}  // namespace
}  // namespace lexorin::testing
