/*
 * Checks the Unicode White_Space test for single characters and the trimming and splitting built
 * around the same notion. The inputs are raw UTF-8 bytes, so the tests also cover bytes that form
 * no character, which must stay in the text untouched.
 */
#include "text/white_space.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lexorin::text {
namespace {

TEST(WhiteSpace, TheUnicodeWhiteSpaceProperty) {
  for (char32_t c : {U'\t', U'\n', U'\r', U' ', U'\u0085', U'\u00A0', U'\u2003', U'\u3000'})
    EXPECT_TRUE(is_white_space(c));
  for (char32_t c : {U'a', U'\u200B', U'\uFEFF', U'\0'}) EXPECT_FALSE(is_white_space(c));
}

TEST(TrimWhiteSpace, RemovesUnicodeWhiteSpaceAtBothEnds) {
  EXPECT_EQ(trim_white_space(" \t\r\n x y \r"), "x y");
  // Trims U+00A0 in front and U+3000 behind. The literals are split because the d of "data" is a
  // hex digit and would extend the escape.
  EXPECT_EQ(trim_white_space("\xC2\xA0"
                             "data: x"
                             "\xE3\x80\x80"),
            "data: x");
  EXPECT_EQ(trim_white_space("\xE2\x80\x83\xE2\x80\xA8"), "");
  EXPECT_EQ(trim_white_space("\xC3\xA9"), "\xC3\xA9");
  EXPECT_EQ(trim_white_space("\xE2\x80\x8B"
                             "a"),
            "\xE2\x80\x8B"
            "a");  // zero width space is not White_Space
}

// Trimming works on whole characters: A0 counts as white space only after C2. In the last row the
// space goes, and the four continuation bytes before it stay.
TEST(TrimWhiteSpace, StopsAtBytesThatAreNotUtf8) {
  const std::pair<std::string, std::string> cases[] = {
      {" \xFF ", "\xFF"},
      {"\xC2\xA0\xC2", "\xC2"},                    // a cut no-break space is not white space
      {"\xA0 x", "\xA0 x"},                        // nor is its lone continuation byte
      {"\xC0\xA0x\xC0\xA0", "\xC0\xA0x\xC0\xA0"},  // an overlong space is not a space
      {"x\x80\x80\x80\x80 ", "x\x80\x80\x80\x80"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(trim_white_space(in), out) << in;
}

TEST(SplitWhiteSpace, RunsBetweenUnicodeWhiteSpace) {
  using Runs = std::vector<std::string_view>;
  // Two spaces in a row give no empty entry between them.
  EXPECT_EQ(split_white_space("GET  /cb?x=1\tHTTP/1.1"), (Runs{"GET", "/cb?x=1", "HTTP/1.1"}));
  // White space at either end, here U+3000 and U+0085, adds no empty entry either.
  EXPECT_EQ(split_white_space("\xE3\x80\x80"
                              "a\xE2\x80\xA8\xC3\xA9\xC2\x85"),
            (Runs{"a", "\xC3\xA9"}));
  EXPECT_EQ(split_white_space("a\xE2\x80\x8B b"), (Runs{"a\xE2\x80\x8B", "b"}));  // zero width space joins
  EXPECT_EQ(split_white_space("\xFF \xE2\x80"), (Runs{"\xFF", "\xE2\x80"}));
  EXPECT_EQ(split_white_space(" \t "), Runs{});
}

}  // namespace
}  // namespace lexorin::text
