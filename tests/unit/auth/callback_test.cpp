/*
 * Checks how the raw text of a browser's request becomes a login callback, in three layers.
 * parse_callback reads the query of the request line, request_path takes the part before the
 * query, and screen_request decides with the attempt's state whether a request is the callback or
 * gets an answer of its own. The tests work on strings alone, without a socket. Tables of named
 * rows hold one rule each, so a new rule is a new row.
 */
#include <gtest/gtest.h>

#include "auth/callback_listener.hpp"
#include "auth/login.hpp"

namespace lexorin::auth {
namespace {

using Opt = std::optional<std::string>;

// `error` is the failure of the parse itself, while `err` is the error parameter sent by the
// provider, which arrives in a successful parse. An absent optional means that the key was
// missing; an empty string means that it was there without a value.
struct Case {
  const char* name;
  std::string request;
  std::string error;  // expected parse error, or empty
  Opt code, state, err, description;
};

TEST(ParseCallback, EveryRule) {
  const std::string S = "abc";
  // Rows that differ only slightly guard different rules. A second question mark ends the query,
  // so "code=C?state=abc" gives code C and no state. Only the first equals sign separates, so
  // "code=a=b=c" gives "a=b=c". Escapes are decoded in values but not in keys: "%2B%2b%41" becomes
  // "++A", yet "co%64e" is not taken for code. Malformed escapes stay as typed. An escape that
  // yields invalid UTF-8 empties the whole value, whereas a raw invalid byte is replaced by U+FFFD
  // and the rest of the value stays.
  const Case cases[] = {
      {"root path", "GET /?code=C1&state=abc HTTP/1.1\r\nHost: x\r\n\r\n", "", "C1", S, {}, {}},
      {"other path, other order", "GET /cb/deep?state=abc&code=C2 HTTP/1.1\r\n", "", "C2", S, {}, {}},
      {"method and version ignored", "BREW /x?code=C HTTP/9\r\n", "", "C", {}, {}, {}},
      {"no line feed", "GET /?code=C", "", "C", {}, {}, {}},
      {"bare line feed", "GET /?code=C\nrest", "", "C", {}, {}, {}},
      {"carriage return only before LF stripped", "GET /?code=C\r\r\n", "", "C", {}, {}, {}},
      {"runs of white space and tabs", "GET \t  /?code=C   HTTP/1.1", "", "C", {}, {}, {}},
      {"unicode white space splits", "GET\xE3\x80\x80/?code=C\xC2\xA0HTTP/1.1", "", "C", {}, {}, {}},
      {"empty text", "", "Invalid callback request", {}, {}, {}, {}},
      {"only white space", " \t ", "Invalid callback request", {}, {}, {}, {}},
      {"single word", "GET\r\n", "Invalid callback request", {}, {}, {}, {}},
      {"request line empty", "\r\nGET /?code=C HTTP/1.1", "Invalid callback request", {}, {}, {}, {}},
      {"no question mark", "GET /callback HTTP/1.1\r\n", "No query parameters in callback", {}, {}, {}, {}},
      {"empty query", "GET /? HTTP/1.1", "", {}, {}, {}, {}},
      {"second question mark ends query", "GET /?code=C?state=abc HTTP/1.1", "", "C", {}, {}, {}},
      {"piece without equals skipped", "GET /?code&state=abc HTTP/1.1", "", {}, S, {}, {}},
      {"empty pieces skipped", "GET /?&&code=C&& HTTP/1.1", "", "C", {}, {}, {}},
      {"empty value is present", "GET /?code=&state=abc HTTP/1.1", "", "", S, {}, {}},
      {"further equals belong to value", "GET /?code=a=b=c HTTP/1.1", "", "a=b=c", {}, {}, {}},
      {"keys case-sensitive", "GET /?Code=X&STATE=Y HTTP/1.1", "", {}, {}, {}, {}},
      {"keys not decoded", "GET /?co%64e=X HTTP/1.1", "", {}, {}, {}, {}},
      {"unknown keys ignored", "GET /?foo=1&code=C&bar=2 HTTP/1.1", "", "C", {}, {}, {}},
      {"last occurrence wins", "GET /?state=one&state=two HTTP/1.1", "", {}, "two", {}, {}},
      {"percent decoding either case", "GET /?code=%2B%2b%41 HTTP/1.1", "", "++A", {}, {}, {}},
      {"plus stays plus", "GET /?code=a+b HTTP/1.1", "", "a+b", {}, {}, {}},
      {"bad escapes stay", "GET /?code=%zz%4%-%", "", "%zz%4%-%", {}, {}, {}},
      {"escape of invalid utf-8 empties value", "GET /?code=ab%FFcd&state=abc", "", "", S, {}, {}},
      {"escaped utf-8 kept", "GET /?code=%C3%A9 HTTP/1.1", "", "\xC3\xA9", {}, {}, {}},
      {"provider error and description",
       "GET /?error=access_denied&error_description=User%20said%20no HTTP/1.1",
       "",
       {},
       {},
       "access_denied",
       "User said no"},
      {"error and code both parsed", "GET /?code=C&state=abc&error=e HTTP/1.1", "", "C", S, "e", {}},
      {"raw invalid bytes become replacement characters",
       "GET /?code=a\xFF HTTP/1.1",
       "",
       "a\xEF\xBF\xBD",
       {},
       {},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto parsed = parse_callback(c.request);
    // An empty expected error means that the parse must succeed. The failing rows stop here, since
    // there is no parsed value to compare.
    if (!c.error.empty()) {
      ASSERT_FALSE(parsed.has_value());
      EXPECT_EQ(parsed.error(), c.error);
      continue;
    }
    ASSERT_TRUE(parsed.has_value()) << parsed.error();
    EXPECT_EQ(parsed->code, c.code);
    EXPECT_EQ(parsed->state, c.state);
    EXPECT_EQ(parsed->error, c.err);
    EXPECT_EQ(parsed->error_description, c.description);
  }
}

TEST(ParseCallback, CutRequestStillParsesItsFirstLine) {
  // The one read may end inside the request, even inside a character.
  std::string request = "GET /?code=C&state=abc HTTP/1.1\r\nX: \xE2\x82";
  // The text ends after two bytes of a three-byte character. They stand in a later header line, so
  // they must not spoil the code from the first line.
  auto parsed = parse_callback(request);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->code, "C");
}

// The path is split from the request line exactly as the callback's query is.
TEST(RequestPath, IsTheTargetBeforeItsQuery) {
  // An empty path and no path are different results: "GET ?code=C" has a target with nothing
  // before its query, while "GET\r\n/" has no target, because only the first line counts. A target
  // in absolute form keeps its scheme and host.
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"GET /?code=C&state=S HTTP/1.1\r\n\r\n", "/"},
      {"GET / HTTP/1.1\r\n\r\n", "/"},
      {"GET /favicon.ico HTTP/1.1\r\nHost: 127.0.0.1:12649\r\n\r\n", "/favicon.ico"},
      {"GET /cb/deep?state=S HTTP/1.1", "/cb/deep"},
      {"GET\xE3\x80\x80/?code=C\xC2\xA0HTTP/1.1", "/"},  // Unicode white space splits here too
      {"GET ?code=C HTTP/1.1", ""},
      {"GET http://127.0.0.1:12649/?code=C HTTP/1.1", "http://127.0.0.1:12649/"},
      {"", std::nullopt},
      {"GET\r\n/ HTTP/1.1", std::nullopt},
      {"\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", std::nullopt},
  };
  // The row's text is printed on a mismatch, as these rows have no name.
  for (const auto& [head, path] : cases) EXPECT_EQ(request_path(head), path) << head;
}

// Which path the web site's forward page chooses is its own affair: only the
// attempt's state makes a request the callback, and everything else is answered.
TEST(ScreenRequest, OnlyTheAttemptsStateMakesTheCallback) {
  const std::string S = "state-of-this-attempt";
  struct Case {
    const char* name;
    std::string head;
    bool callback;
    Opt code, error;     // of the callback
    std::string answer;  // otherwise the start of the answer; empty: closed without one
  };
  // Only the status line is compared, so headers and body may change without touching the table.
  const std::string not_found = "HTTP/1.1 404 Not Found\r\n";
  const std::string bad = "HTTP/1.1 400 Bad Request\r\n";
  // What a refused request gets depends on how far it can be read. Without a question mark it is
  // 404, even for "/callback#state=", since a fragment is not a query. With a query but a missing
  // or different state it is 400, and the letter case counts. Without a readable request line
  // there is no answer. The "not HTTP" row gives its length, 6, because its bytes include a zero,
  // where a string made from a plain literal would end.
  const Case cases[] = {
      {"root", "GET /?code=C&state=" + S + " HTTP/1.1\r\n\r\n", true, "C", {}, ""},
      {"a path of the forward page's choice",
       "GET /callback?state=" + S + "&code=C HTTP/1.1\r\n\r\n",
       true,
       "C",
       {},
       ""},
      {"a deeper path, POST",
       "POST /auth/desktop/done?code=C&state=" + S + " HTTP/1.0\r\n\r\n",
       true,
       "C",
       {},
       ""},
      {"the provider's error with the state",
       "GET /cb?error=denied&state=" + S + " HTTP/1.1\r\n\r\n",
       true,
       {},
       "denied",
       ""},
      {"favicon", "GET /favicon.ico HTTP/1.1\r\n\r\n", false, {}, {}, not_found},
      {"root without a query", "GET / HTTP/1.1\r\n\r\n", false, {}, {}, not_found},
      {"the state after a fragment mark",
       "GET /callback#state=" + S + " HTTP/1.1\r\n\r\n",
       false,
       {},
       {},
       not_found},
      {"a query without the state", "GET /callback?code=C HTTP/1.1\r\n\r\n", false, {}, {}, bad},
      {"another attempt's state", "GET /callback?code=C&state=other HTTP/1.1\r\n\r\n", false, {}, {}, bad},
      {"the state in another letter case",
       "GET /?code=C&state=State-of-this-attempt HTTP/1.1\r\n\r\n",
       false,
       {},
       {},
       bad},
      {"not HTTP", std::string("\x16\x03\x01\x02\x00\x01", 6), false, {}, {}, ""},
      {"nothing", "", false, {}, {}, ""},
  };
  for (const auto& c : cases) {
    const Screened screened = screen_request(c.head, S);
    // This check must stop the test on a mismatch, because the lines below read through the
    // optional callback.
    ASSERT_EQ(screened.callback.has_value(), c.callback) << c.name;
    if (c.callback) {
      EXPECT_EQ(screened.callback->code, c.code) << c.name;
      EXPECT_EQ(screened.callback->error, c.error) << c.name;
      // The state is compared with the attempt's own, as a row has no column for it.
      EXPECT_EQ(screened.callback->state, S) << c.name;
    }
    // Callback rows leave the answer column empty too, so they also check that screening writes no
    // answer for the callback.
    if (c.answer.empty())
      EXPECT_EQ(screened.answer, "") << c.name;
    else
      EXPECT_TRUE(screened.answer.starts_with(c.answer)) << c.name << ": " << screened.answer;
  }
}

}  // namespace
}  // namespace lexorin::auth
