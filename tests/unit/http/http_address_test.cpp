// Which addresses a request may go to, and the action key as a path segment.
#include <gtest/gtest.h>

#include <string>

#include "http/client.hpp"
#include "http/url.hpp"

namespace lexorin::http {
namespace {

// url_refusal gives a reason or nothing, so an address may be sent to when the optional is empty;
// sent is the negation of has_value().
TEST(UrlRefusal, PlainHttpOnlyToThisComputer) {
  struct Case {
    const char* url;
    bool sent;
  };
  const Case cases[] = {
      {"https://api.lexorin.app/v1/actions", true},
      {"https://203.0.113.9:8443/v1/run/x", true},
      {"http://127.0.0.1:4000/v1/actions", true},
      {"http://127.200.3.4/v1/actions", true},
      {"http://localhost:8080/v1/flags", true},
      {"http://LocalHost/v1/flags", true},
      {"http://[::1]:9/v1/flags", true},
      {"http://[0:0:0:0:0:0:0:1]/v1/flags", true},
      {"HTTP://127.0.0.1/v1/flags", true},
      {"http://api.lexorin.app/v1/actions", false},
      {"HTTP://api.lexorin.app/v1/actions", false},
      {"http://128.0.0.1/v1/actions", false},
      {"http://10.0.0.1/v1/actions", false},
      {"http://127.0.0.1.example.com/v1/actions", false},
      {"http://localhost.example.com/v1/actions", false},
      {"http://[::2]/v1/actions", false},
      {"http://[::ffff:203.0.113.9]/v1/actions", false},
      {"api.lexorin.app/v1/actions", false},  // no scheme: never guessed
      {"not a url", false},
  };
  for (const auto& c : cases) EXPECT_EQ(!url_refusal(c.url).has_value(), c.sent) << c.url;
}

TEST(UrlRefusal, NamesTheHostAndTheWayOut) {
  // The message carries the host without its port: the :81 of the address is left out.
  EXPECT_EQ(url_refusal("http://api.example.com:81/v1/actions"),
            "plain http refused for api.example.com: use https (plain http is only for 127.0.0.0/8, ::1 "
            "and localhost)");
}

TEST(EscapePathSegment, KeepsTheKeyInOneSegment) {
  struct Case {
    std::string key;
    std::string segment;
  };
  // A segment that is just one or two dots is encoded although a dot is unreserved, because URL
  // handling would otherwise resolve it as a path step. Three dots are an ordinary name and stay.
  // In a/../b the slashes become %2F, so the dots between them no longer form a segment of their
  // own.
  const Case cases[] = {
      {"summarize", "summarize"},
      {"fix-grammar_2.v~1", "fix-grammar_2.v~1"},
      {"a/../b", "a%2F..%2Fb"},
      {"..", "%2E%2E"},
      {".", "%2E"},
      {"...", "..."},
      {"x?admin=1#f", "x%3Fadmin%3D1%23f"},
      {"two words", "two%20words"},
      {"100%", "100%25"},
      {"caf\xC3\xA9", "caf%C3%A9"},
      {std::string("nul\0byte", 8), "nul%00byte"},
      {"line\r\nX-Injected: 1", "line%0D%0AX-Injected%3A%201"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(escape_path_segment(c.key), c.segment) << c.key;
}

TEST(PercentEncode, KeepsUnreservedAndEncodesTheRestUpperCase) {
  EXPECT_EQ(percent_encode("AZaz09-._~"), "AZaz09-._~");
  // Encoding goes byte by byte and does not know URL structure, so the colon and slashes of a
  // whole address are escaped too.
  EXPECT_EQ(percent_encode("https://a.b/c d"), "https%3A%2F%2Fa.b%2Fc%20d");
  EXPECT_EQ(percent_encode("\xC3\xA9+&="), "%C3%A9%2B%26%3D");
}

TEST(PercentDecode, DecodesOnlyWholeEscapes) {
  // An escape is a percent sign and two hex digits of either case; anything less is copied as it
  // stands, and a plus does not become a space. %00 gives a real zero byte, so the expected string
  // needs its explicit length of 4.
  const std::pair<std::string, std::string> cases[] = {
      {"%2B%2b%41", "++A"},
      {"a+b", "a+b"},
      {"%zz%4%-%", "%zz%4%-%"},
      {"%C3%A9%00x", std::string("\xC3\xA9\0x", 4)},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(percent_decode(in), out) << in;
}

TEST(PercentCoding, LongTextsKeepEveryEscapeWhole) {
  // libcurl takes lengths as int, so long texts go through in pieces: an escape that
  // straddles a piece's end must still come out as one byte.
  for (const std::size_t pad : {(1u << 20) - 2, (1u << 20) - 1, 1u << 20}) {
    // For a boundary at 1 MiB, the three pads put the cut after "%4", after "%" and just before
    // "%41".
    const std::string value = std::string(pad, 'a') + "%41%42" + std::string(1u << 20, 'b');
    EXPECT_EQ(percent_decode(value), std::string(pad, 'a') + "AB" + std::string(1u << 20, 'b')) << pad;
  }
  const std::string long_text = std::string((1u << 20) + 1, '/') + "\xC3\xA9";
  std::string expected;
  for (std::size_t i = 0; i < (1u << 20) + 1; ++i) expected += "%2F";
  EXPECT_EQ(percent_encode(long_text), expected + "%C3%A9");
}

}  // namespace
}  // namespace lexorin::http
