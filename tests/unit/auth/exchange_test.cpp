/*
 * Feeds judge_exchange one scripted answer at a time and checks both halves of the Exchange it
 * returns. The page text is for the browser, and the result is a TokenPair or an error text. Most
 * answers sit in a table with exact errors. The body that is not JSON stands apart, because only
 * the start of its error is pinned.
 */
#include <gtest/gtest.h>

#include "auth/http.hpp"
#include "auth/login.hpp"

namespace lexorin::auth {
namespace {

// The code exchange's answer: the page the browser is shown and the attempt's result, for
// each way the provider's answer can fail.
TEST(Exchange, EachAnswerGetsItsPageAndError) {
  struct Case {
    std::expected<HttpResponse, std::string> response;
    // Empty when the exchange worked: both rows that end in a TokenPair expect no error page.
    std::string page;
    std::expected<TokenPair, std::string> result;
  };
  // A set cut marks a body that broke off. With status 502 the partial "half" is dropped and the
  // error ends after its colon; with 200 the answer fails to parse, although the text received is
  // complete JSON.
  const auto answer = [](long status, std::string body, std::optional<std::string> cut = std::nullopt) {
    return std::expected<HttpResponse, std::string>(HttpResponse{status, std::move(body), std::move(cut)});
  };
  const Case cases[] = {
      {answer(200, R"({"access_token":"a","refresh_token":"r"})"), "", TokenPair{"a", "r"}},
      {answer(204, R"({"access_token":"a","refresh_token":false})"), "", TokenPair{"a", std::nullopt}},
      {std::unexpected("refused"), "Token exchange request failed",
       std::unexpected("Token exchange failed: refused")},
      {answer(400, R"({"error":"invalid_grant"})"), "Token exchange returned an error",
       std::unexpected(R"(Token exchange error: {"error":"invalid_grant"})")},
      {answer(502, "half", "cut"), "Token exchange returned an error",
       std::unexpected("Token exchange error: ")},
      {answer(200, R"({"access_token":"a"})", "cut"), "Failed to parse token response",
       std::unexpected("Failed to parse token response: cut")},
      {answer(200, R"({"token":"a"})"), "No access token in response",
       std::unexpected("No access_token in response")},
      {answer(200, R"([{"access_token":"a"}])"), "No access token in response",
       std::unexpected("No access_token in response")},
  };
  for (const auto& c : cases) {
    const Exchange exchange = judge_exchange(c.response);
    EXPECT_EQ(exchange.page, c.page) << c.page;
    EXPECT_EQ(exchange.result, c.result) << c.page;
  }
  const Exchange not_json = judge_exchange(answer(200, "<html>"));
  EXPECT_EQ(not_json.page, "Failed to parse token response");
  ASSERT_FALSE(not_json.result);
  EXPECT_TRUE(
      not_json.result.error().starts_with("Failed to parse token response: response body is not JSON: "))
      << not_json.result.error();
}

}  // namespace
}  // namespace lexorin::auth
