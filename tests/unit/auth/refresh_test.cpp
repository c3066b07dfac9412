#include "auth/refresh.hpp"

#include <gtest/gtest.h>

namespace lexorin::auth {
namespace {

TEST(RefreshBody, CompactEightMembersSortedByName) {
  const Endpoints endpoints{"https://id.example", "CLIENTID", "https://www.example", "aud"};
  const DeviceInfo device{"abc123", "0.4.4", "linux", "x86_64", "en-US"};
  EXPECT_EQ(refresh_request_body(endpoints, device, "rt-\"1\""),
            R"({"app_version":"0.4.4","arch":"x86_64","client_id":"CLIENTID","device_id":"abc123",)"
            R"("grant_type":"refresh_token","locale":"en-US","os":"linux","refresh_token":"rt-\"1\""})");
}

TEST(RefreshResponse, JudgedAsThePartsSay) {
  struct Case {
    long status;
    std::string body;
    std::expected<TokenPair, std::string> expected;
  };
  const Case cases[] = {
      {200, R"({"access_token":"a","refresh_token":"r"})", TokenPair{"a", "r"}},
      {200, R"({"access_token":"a"})", TokenPair{"a", std::nullopt}},
      {201, R"({"access_token":"","refresh_token":7})", TokenPair{"", std::nullopt}},
      {299, R"({"access_token":"a","refresh_token":null})", TokenPair{"a", std::nullopt}},
      {200, R"(["access_token"])", std::unexpected("No access_token in refresh response")},
      {200, R"({"access_token":5})", std::unexpected("No access_token in refresh response")},
      {200, R"({})", std::unexpected("No access_token in refresh response")},
      {400, R"({"error":"invalid_grant"})",
       std::unexpected(R"(Token refresh error: {"error":"invalid_grant"})")},
      {500, "", std::unexpected("Token refresh error: ")},
      {300, R"({"access_token":"a"})", std::unexpected(R"(Token refresh error: {"access_token":"a"})")},
  };
  for (const auto& c : cases) EXPECT_EQ(refresh_response_to_pair(c.status, c.body), c.expected) << c.body;
  // A body that broke off: the empty text for an error status, unparsable for a success.
  EXPECT_EQ(refresh_response_to_pair(400, R"({"err)", "cut"), std::unexpected("Token refresh error: "));
  EXPECT_EQ(refresh_response_to_pair(200, R"({"access_token":"a"})", "cut"),
            std::unexpected("Failed to parse refresh response: cut"));
  auto not_json = refresh_response_to_pair(200, "<html>");
  ASSERT_FALSE(not_json);
  EXPECT_TRUE(not_json.error().starts_with("Failed to parse refresh response: ")) << not_json.error();
}

}  // namespace
}  // namespace lexorin::auth
