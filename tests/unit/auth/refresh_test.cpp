/*
 * Covers the token refresh from request to log line. refresh_request_body builds the JSON to send,
 * refresh_response_to_pair turns status and body into a TokenPair or an error text, and
 * refresh_token_refused judges the status alone. Error texts can carry the server's body
 * unchanged, so log_line_text is tested here too: it turns such text into a single line and cuts a
 * huge one.
 */
#include "auth/refresh.hpp"

#include <gtest/gtest.h>

namespace lexorin::auth {
namespace {

// Of the endpoints only the client id goes into the body. The quotes in the token show that values
// are escaped as JSON and not pasted in.
TEST(RefreshBody, CompactEightMembersSortedByName) {
  const Endpoints endpoints{"https://id.example", "CLIENTID", "https://www.example", "aud"};
  const DeviceInfo device{"abc123", "0.4.4", "linux", "x86_64", "en-US"};
  EXPECT_EQ(refresh_request_body(endpoints, device, "rt-\"1\""),
            R"({"app_version":"0.4.4","arch":"x86_64","client_id":"CLIENTID","device_id":"abc123",)"
            R"("grant_type":"refresh_token","locale":"en-US","os":"linux","refresh_token":"rt-\"1\""})");
}

// Any status from 200 to 299 counts as success, and 300 is an error even with a usable token in
// its body. The access token must be a string but may be empty. A refresh token that is missing,
// null or a number becomes nullopt and does not fail the refresh.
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
  // The text is complete JSON, yet the set cut argument alone makes the answer a parse failure.
  EXPECT_EQ(refresh_response_to_pair(200, R"({"access_token":"a"})", "cut"),
            std::unexpected("Failed to parse refresh response: cut"));
  auto not_json = refresh_response_to_pair(200, "<html>");
  ASSERT_FALSE(not_json);
  EXPECT_TRUE(not_json.error().starts_with("Failed to parse refresh response: ")) << not_json.error();
}

// Only the provider's refusal of the token itself may cost the user the sign-in.
TEST(RefreshRefusal, OnlyAClientErrorThatIsNotAskingToWait) {
  // Refused means 400 to 499 without 408 and 429. Server errors, redirects and status 0 say
  // nothing about the token, so they must not count as a refusal.
  const std::pair<long, bool> cases[] = {
      {400, true},  {401, true},  {403, true},  {404, true},  {499, true},  {408, false}, {429, false},
      {200, false}, {302, false}, {399, false}, {500, false}, {502, false}, {503, false}, {0, false},
  };
  for (const auto& [status, refused] : cases) EXPECT_EQ(refresh_token_refused(status), refused) << status;
}

}  // namespace
}  // namespace lexorin::auth

namespace lexorin::auth {
namespace {

TEST(LogLineText, OneLineWithoutControlCharacters) {
  struct Case {
    std::string text;
    std::string logged;
  };
  // Two inputs need care in C++: the literal with "b" is split because \x9B would otherwise take
  // the b as another hex digit, and the NUL row passes its length, since the text would end at the
  // NUL without it.
  const Case cases[] = {
      {R"(Token refresh error: {"error":"invalid_grant"})",
       R"(Token refresh error: {"error":"invalid_grant"})"},
      {"line one\nline two\r\n\tend", R"(line one\nline two\r\n\tend)"},
      {"\x1B[31mred\x1B[0m \x07", R"(\x1b[31mred\x1b[0m \x07)"},
      {"caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x98\x80"},
      {"a\xC2\x9B"
       "b\xC2\x85",
       R"(a\u009bb\u0085)"},
      {"bad \xFF\xC3 \xED\xA0\x80 end", R"(bad \xff\xc3 \xed\xa0\x80 end)"},
      {"back\\slash", R"(back\\slash)"},
      {std::string("nul\0x", 5), R"(nul\x00x)"},
      {"del\x7F", R"(del\x7f)"},
  };
  for (const auto& c : cases) EXPECT_EQ(log_line_text(c.text), c.logged) << c.text;
}

TEST(LogLineText, AHugeBodyIsCutAtACharacter) {
  // 1023 bytes, then a two-byte character across the bound, then a lot more.
  const std::string text = std::string(1023, 'a') + "\xC3\xA9" + std::string(1 << 20, '\n');
  // The two-byte character is kept whole, so 1025 bytes are logged and the 1048576 newlines after
  // it are only counted.
  const std::string logged = log_line_text(text);
  EXPECT_EQ(logged,
            std::string(1023, 'a') + "\xC3\xA9 [" + std::to_string(1 << 20) + " more bytes not logged]");
  EXPECT_EQ(logged.find('\n'), std::string::npos);
}

}  // namespace
}  // namespace lexorin::auth
