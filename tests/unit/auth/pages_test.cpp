/*
 * Pins the raw HTTP responses the login flow sends to the browser, byte for byte. Failures get a
 * 400 page with an HTML body, with or without a message; success gets a 303 redirect with no body.
 * The responses are built as whole strings, so the tests also check that Content-Length matches
 * the bytes after the header.
 */
#include <gtest/gtest.h>

#include "auth/login.hpp"

namespace lexorin::auth {
namespace {

// The response must contain the blank line that ends the header; the 4 skips that "\r\n\r\n"
// itself.
std::string body_of(const std::string& response) { return response.substr(response.find("\r\n\r\n") + 4); }

// Only &, <, >, the double and the single quote change. The multi-byte characters, the slash and
// the semicolon come through as they were.
TEST(HtmlEscape, ReplacesTheFiveCharactersOnly) {
  EXPECT_EQ(html_escape(R"(<a href="x">Tom & Jerry's</a>)"),
            "&lt;a href=&quot;x&quot;&gt;Tom &amp; Jerry&#x27;s&lt;/a&gt;");
  EXPECT_EQ(html_escape("plain — é / ;"), "plain — é / ;");
  EXPECT_EQ(html_escape(""), "");
}

TEST(ErrorPage, ExactBytes) {
  EXPECT_EQ(error_page_response("No authorization code received"),
            "HTTP/1.1 400 Bad Request\r\nContent-Type: text/html\r\nContent-Length: 159\r\nConnection: "
            "close\r\n\r\n"
            "<html><body><h2>Login failed</h2><p>No authorization code received</p>"
            "<p>You can close this tab and try again.</p><script>window.close()</script></body></html>");
}

// The fixed markup takes 129 bytes and the message adds its own, counted in bytes and not
// characters. The mismatch message has 37 characters, but its dash takes three bytes, so 39 + 129
// = 168.
TEST(ErrorPage, LengthsOfEveryPage) {
  const std::pair<const char*, std::size_t> pages[] = {
      {"No authorization code received", 159},        {"No state parameter in callback", 159},
      {"State mismatch — possible CSRF attack", 168}, {"Token exchange request failed", 158},
      {"Token exchange returned an error", 161},      {"Failed to parse token response", 159},
      {"No access token in response", 156},
  };
  for (const auto& [message, length] : pages) {
    const std::string response = error_page_response(message);
    EXPECT_EQ(body_of(response).size(), length) << message;
    EXPECT_NE(response.find("Content-Length: " + std::to_string(length) + "\r\n"), std::string::npos)
        << message;
  }
}

// A message is escaped before it goes into the markup, so a tag inside it is shown as text and
// does not run.
TEST(ErrorPage, EscapesTheMessage) {
  EXPECT_NE(error_page_response("<script>").find("<p>&lt;script&gt;</p>"), std::string::npos);
}

TEST(ProviderErrorPage, FixedBodyOf108Bytes) {
  const std::string response = provider_error_response();
  EXPECT_EQ(body_of(response),
            "<html><body><h2>Login failed</h2><p>You can close this "
            "tab.</p><script>window.close()</script></body></html>");
  EXPECT_EQ(body_of(response).size(), 108u);
  EXPECT_TRUE(
      response.starts_with("HTTP/1.1 400 Bad Request\r\nContent-Type: text/html\r\nContent-Length: "
                           "108\r\nConnection: close\r\n\r\n"));
}

// The target is the third Endpoints member with "/authenticated" appended. The length of 0 is
// stated so that the browser does not wait for a body.
TEST(SuccessResponse, SeeOtherToTheConfirmationPage) {
  const Endpoints endpoints{"https://id.example", "C", "https://www.example", "aud"};
  EXPECT_EQ(
      success_response(endpoints),
      "HTTP/1.1 303 See Other\r\nLocation: https://www.example/authenticated\r\nCache-Control: no-store\r\n"
      "Content-Length: 0\r\nConnection: close\r\n\r\n");
}

}  // namespace
}  // namespace lexorin::auth
