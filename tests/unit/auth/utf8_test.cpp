/*
 * Checks the UTF-8 helpers on raw bytes and on code points, with the edge cases of ill-formed
 * input and of invisible characters.
 */
#include "auth/utf8.hpp"

#include <gtest/gtest.h>

namespace lexorin::auth::utf8 {
namespace {

TEST(Utf8, LossyDecodingReplacesEachIllFormedSubsequence) {
  const std::string fffd = "\xEF\xBF\xBD";
  // A cut but so far correct sequence such as E2 82 gives one replacement. In ED A0 80 the A0 may
  // not follow ED, so each of the three bytes gets its own.
  const std::pair<std::string, std::string> cases[] = {
      {"abc", "abc"},
      {"\xC3\xA9", "\xC3\xA9"},
      {"\xFF", fffd},
      {"a\x80\x80z", "a" + fffd + fffd + "z"},
      {"\xE2\x82", fffd},  // cut sequence: one replacement
      {"\xE2\x82z", fffd + "z"},
      {"\xED\xA0\x80", fffd + fffd + fffd},  // surrogate
      {"\xC0\xAF", fffd + fffd},             // overlong
      {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(decode_lossy(in), out);
  EXPECT_TRUE(is_valid("\xF0\x9F\x98\x80"));
  EXPECT_FALSE(is_valid("\xF0\x9F\x98"));
}

TEST(Utf8, WhiteSpace) {
  for (char32_t c : {U'\t', U'\n', U'\r', U' ', U'\u0085', U'\u00A0', U'\u2003', U'\u3000'})
    EXPECT_TRUE(is_white_space(c));
  // These are invisible or empty, but Unicode does not class them as white space.
  for (char32_t c : {U'a', U'\u200B', U'\uFEFF', U'\0'}) EXPECT_FALSE(is_white_space(c));
}

}  // namespace
}  // namespace lexorin::auth::utf8
