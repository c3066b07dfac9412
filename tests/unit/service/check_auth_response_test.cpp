/*
 * Checks how a response head is sorted into accepted, sign-in needed or unexpected redirect, and
 * covers the small HTTP helpers beside it: status text, URL joining and header value checks. The
 * calls work on values in memory, so no runtime or connection is set up. The main test is one
 * table of heads, each with the error text it must give or none.
 */
#include <gtest/gtest.h>

#include "service/service_client.hpp"

namespace lexorin::service {
namespace {

http::Head head(long status, std::vector<http::Header> headers = {}) { return {status, std::move(headers)}; }

// In this table only 302, 401 and 403 give errors. For a 302 the Location value decides: the
// header name matches in either case, the query is not cut off first, and the value itself is
// compared with case, so OAUTH2 in capitals is a plain redirect. A byte outside visible ASCII, tab
// excepted, also makes it a plain redirect, even with /oauth2/ present.
TEST(CheckAuthResponse, FollowsTheRulesInOrder) {
  const std::string redirect(kUnexpectedRedirect);
  const std::string auth(kAuthRequired);
  struct Case {
    const char* name;
    http::Head head;
    // Empty when the response must pass.
    std::optional<std::string> error;
  };
  const Case cases[] = {
      {"302 to the provider's /oauth2/ path",
       head(302, {{"Location", "https://id.example.com/oauth2/default/v1"}}), auth},
      {"302 to a path ending in /authorize", head(302, {{"Location", "https://id.example.com/authorize"}}),
       auth},
      {"302 with /authorize in the query", head(302, {{"Location", "https://x.example?next=/authorize"}}),
       auth},
      {"302 with /oauth2/ in the host part", head(302, {{"location", "http://h/oauth2/"}}), auth},
      {"302 with a tab inside is still visible ASCII", head(302, {{"Location", "/oauth2/\tx"}}), auth},
      {"302 back to the service", head(302, {{"Location", "https://api.example.com/v1/actions"}}), redirect},
      {"302 without Location", head(302), redirect},
      {"302 with /oauth2/ and a byte above 0x7E",
       head(302, {{"Location", "https://id.example.com/oauth2/\xC3\xA9"}}), redirect},
      {"302 with /oauth2/ and a control byte", head(302, {{"Location", "https://id/oauth2/\x01"}}), redirect},
      {"302 with the texts in capitals", head(302, {{"Location", "https://id.example.com/OAUTH2/AUTHORIZE"}}),
       redirect},
      {"302: only the first Location counts",
       head(302, {{"Location", "https://api.example.com/home"}, {"Location", "https://id/oauth2/"}}),
       redirect},
      {"401 whatever the headers", head(401, {{"Location", "/v1/actions"}}), auth},
      {"403", head(403), auth},
      {"200", head(200), std::nullopt},
      {"204", head(204), std::nullopt},
      {"301 to the provider passes", head(301, {{"Location", "https://id/oauth2/"}}), std::nullopt},
      {"303", head(303), std::nullopt},
      {"307", head(307, {{"Location", "https://id/authorize"}}), std::nullopt},
      {"308", head(308), std::nullopt},
      {"400", head(400), std::nullopt},
      {"404", head(404), std::nullopt},
      {"407", head(407), std::nullopt},
      {"500", head(500), std::nullopt},
  };
  for (const auto& c : cases) {
    const auto result = check_auth_response(c.head);
    if (c.error) {
      // Stops the test here on a wrong success, because the next line reads error(), which exists
      // only on failure.
      ASSERT_FALSE(result.has_value()) << c.name;
      EXPECT_EQ(result.error(), *c.error) << c.name;
    } else {
      EXPECT_TRUE(result.has_value()) << c.name << ": " << result.error();
    }
  }
}

TEST(CheckAuthResponse, RedirectMessageIsSeventyOneBytesWithAnEmDash) {
  // size() counts bytes, and the em dash takes three of them in UTF-8.
  EXPECT_EQ(kUnexpectedRedirect.size(), 71u);
  EXPECT_NE(kUnexpectedRedirect.find(" \xE2\x80\x94 "), std::string_view::npos);
}

TEST(StatusText, CodeSpaceAndStandardPhrase) {
  EXPECT_EQ(http::status_text(404), "404 Not Found");
  EXPECT_EQ(http::status_text(500), "500 Internal Server Error");
  EXPECT_EQ(http::status_text(301), "301 Moved Permanently");
  EXPECT_EQ(http::status_text(307), "307 Temporary Redirect");
  EXPECT_EQ(http::status_text(418), "418 I'm a teapot");
  // A code without a known phrase gives the number alone, with no trailing space.
  EXPECT_EQ(http::status_text(599), "599");
}

TEST(ServiceUrl, IsPlainConcatenation) {
  // Nothing is inserted, merged or percent-encoded: the blank in "a b" stays, and a base ending in
  // a slash would give a double one.
  EXPECT_EQ(service_url("https://api.example.com", "/v1/actions"), "https://api.example.com/v1/actions");
  EXPECT_EQ(service_url("", "/v1/flags"), "/v1/flags");
  EXPECT_EQ(service_url("http://h:1/base", "/v1/run/a b"), "http://h:1/base/v1/run/a b");
}

TEST(HeaderValues, ControlCharactersAreRefused) {
  EXPECT_TRUE(http::valid_header_value("Bearer abc.def-ghi"));
  EXPECT_TRUE(http::valid_header_value("a\tb"));
  EXPECT_FALSE(http::valid_header_value("abc\r\nX-Injected: 1"));
  EXPECT_FALSE(http::valid_header_value("abc\n"));
  // The length is given because a view built from the bare literal would end at the NUL and test
  // only "a".
  EXPECT_FALSE(http::valid_header_value(std::string_view("a\0b", 3)));
  EXPECT_FALSE(http::valid_header_value("a\x7F"));
}

}  // namespace
}  // namespace lexorin::service
