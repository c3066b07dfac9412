/*
 * Turns a body into UTF-8 text by its declared charset, and shortens text to a byte limit without
 * breaking a character. body_text takes the content type as a pointer that is null when there is
 * no header. cut_utf8 works in place on text that is already UTF-8.
 */
#include "llm/body_text.hpp"

#include <gtest/gtest.h>

#include <string>

#include "text/utf8.hpp"

namespace lexorin::llm {
namespace {

TEST(BodyText, DecodesTheNamedCharset) {
  struct Case {
    const char* content_type;  // nullptr: no header
    std::string body;
    std::string text;
  };
  // UTF-8 is assumed both without a charset and for an unknown name. The byte FF can stand nowhere
  // in UTF-8 and becomes U+FFFD, written EF BF BD.
  const Case cases[] = {
      {nullptr, "caf\xC3\xA9", "caf\xC3\xA9"},
      {"text/plain; charset=ISO-8859-1", "caf\xE9", "caf\xC3\xA9"},
      {"text/plain; charset=\"utf-16le\"", std::string("h\0i\0", 4), "hi"},
      {"text/plain; charset=no-such-charset", "a\xFFz", "a\xEF\xBF\xBDz"},
      {"text/plain", "a\xFFz", "a\xEF\xBF\xBDz"},
  };
  for (const auto& c : cases) {
    const std::string header = c.content_type ? c.content_type : "";
    EXPECT_EQ(body_text(c.body, c.content_type ? &header : nullptr), c.text) << header;
  }
}

// glibc's iconv takes these spellings for UTF-8 and passes bytes beyond
// U+10FFFF through unchanged; the text must still come out as UTF-8.
TEST(BodyText, SpellingsOfUtf8GiveValidUtf8) {
  // These four bytes have the shape of a UTF-8 sequence but decode to 0x116596, above the last
  // code point 0x10FFFF.
  const std::string beyond = "\xF4\x96\x96\x96";
  for (const char* charset : {"utf8\x8E", "utf8", "UTF-8//TRANSLIT", "ISO-10646/UTF8/", "UTF8//IGNORE",
                              "utf-8", "ISO-10646/UTF-8/"}) {
    const std::string header = std::string(";charset=") + charset;
    const std::string text = body_text("ok " + beyond + " \xC3\xA9", &header);
    EXPECT_TRUE(text::is_valid_utf8(text)) << charset;
    EXPECT_TRUE(text.starts_with("ok ")) << charset;
    EXPECT_TRUE(text.ends_with(" \xC3\xA9")) << charset;
    EXPECT_EQ(text.find(beyond), std::string::npos) << charset;
  }
}

TEST(CutUtf8, NeverSplitsACharacter) {
  struct Case {
    std::string text;
    std::size_t max;
    std::string cut;
  };
  // The limit counts bytes. With 2 bytes allowed, "a" and a two-byte character are cut back to
  // "a"; with 7, two four-byte characters are cut back to the first 4 bytes.
  const Case cases[] = {
      {"abc", 5, "abc"},
      {"abc", 3, "abc"},
      {"abc", 2, "ab"},
      {"a\xC3\xA9", 2, "a"},
      {"a\xC3\xA9", 3, "a\xC3\xA9"},
      {"\xE2\x80\x94z", 2, ""},
      {"\xF0\x9F\x98\x80\xF0\x9F\x98\x80", 7, "\xF0\x9F\x98\x80"},
      {"abc", 0, ""},
  };
  for (const auto& c : cases) {
    std::string text = c.text;
    cut_utf8(text, c.max);
    EXPECT_EQ(text, c.cut) << c.max;
  }
}

}  // namespace
}  // namespace lexorin::llm
