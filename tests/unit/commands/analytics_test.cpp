/*
 * Checks how an analytics event becomes a request body. enrich_analytics_data first normalises the
 * optional data and handles the report_os switch; the body tests then show the result wrapped with
 * the event name as compact JSON with sorted keys. The same absent and null cases appear in both
 * tests.
 */
#include "commands/analytics.hpp"

#include <gtest/gtest.h>

namespace lexorin::commands {
namespace {

using nlohmann::json;

TEST(EnrichAnalyticsData, NormalisesAsTheTableSays) {
  struct Case {
    const char* name;
    // Empty means that no data was given, which differs from a JSON null, but both end up as an
    // empty object.
    std::optional<json> data;
    json expected;
  };
  // report_os never survives in an object. Only the boolean true adds client_os, overwriting one
  // already there; any other value is just removed, and an existing client_os stays. Strings,
  // numbers, booleans and arrays pass through unchanged.
  const Case cases[] = {
      {"absent", std::nullopt, json::object()},
      {"null", json(nullptr), json::object()},
      {"object without report_os", json{{"a", 1}}, json{{"a", 1}}},
      {"report_os true", json{{"report_os", true}, {"a", "x"}}, json{{"a", "x"}, {"client_os", kClientOs}}},
      {"report_os true replaces client_os", json{{"report_os", true}, {"client_os", "beos"}},
       json{{"client_os", kClientOs}}},
      {"report_os false", json{{"report_os", false}, {"a", 1}}, json{{"a", 1}}},
      {"report_os a string", json{{"report_os", "true"}}, json::object()},
      {"report_os a number", json{{"report_os", 1}}, json::object()},
      {"report_os null keeps client_os", json{{"report_os", nullptr}, {"client_os", "x"}},
       json{{"client_os", "x"}}},
      {"string", json("hello"), json("hello")},
      {"number", json(3.5), json(3.5)},
      {"boolean", json(false), json(false)},
      {"array", json::array({1, "report_os"}), json::array({1, "report_os"})},
      {"empty object", json::object(), json::object()},
  };
  for (const auto& c : cases) EXPECT_EQ(enrich_analytics_data(c.data), c.expected) << c.name;
}

TEST(AnalyticsBody, CompactAndSortedAtEveryDepth) {
  struct Case {
    const char* event;
    const char* data;  // nullptr: absent
    const char* body;
  };
  // Keys sort by byte value, not by alphabet: "B" is 0x42, "_" is 0x5F and "a" is 0x61. Objects
  // inside arrays are sorted as well, while the array keeps its order. Of the two "k" members the
  // later one wins.
  const Case cases[] = {
      {"app_opened", nullptr, R"({"data":{},"event":"app_opened"})"},
      {"app_opened", "null", R"({"data":{},"event":"app_opened"})"},
      {"action_run", R"({"report_os":true,"zeta":1,"alpha":{"y":[{"b":1,"a":2}],"x":null}})",
       R"({"data":{"alpha":{"x":null,"y":[{"a":2,"b":1}]},"client_os":"linux","zeta":1},"event":"action_run"})"},
      {"e", R"({"report_os":false,"B":1,"a":2,"_":3})", R"({"data":{"B":1,"_":3,"a":2},"event":"e"})"},
      {"e", R"({"k":1,"k":2})", R"({"data":{"k":2},"event":"e"})"},
      {"e", R"("text")", R"({"data":"text","event":"e"})"},
      {"e", R"([3,{"b":0,"a":0}])", R"({"data":[3,{"a":0,"b":0}],"event":"e"})"},
      {"caf\xC3\xA9", R"({"\u00e9":"\u2014","e":"\n"})",
       "{\"data\":{\"e\":\"\\n\",\"\xC3\xA9\":\"\xE2\x80\x94\"},\"event\":\"caf\xC3\xA9\"}"},
  };
  for (const auto& c : cases) {
    std::optional<json> data;
    // The parse happens only for a real string, so a nullptr stays absent while the text "null"
    // becomes a JSON null.
    if (c.data) data = json::parse(c.data);
    EXPECT_EQ(analytics_body(c.event, data), c.body) << c.event << " " << (c.data ? c.data : "(absent)");
  }
}

}  // namespace
}  // namespace lexorin::commands
