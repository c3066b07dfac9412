/*
 * Checks UTF-8 handling of whole strings and of text that arrives in pieces. decode_lossy and
 * Utf8Decoder replace ill-formed bytes with U+FFFD, while first_invalid_utf8, is_valid_utf8 and
 * next_code_point report them instead. The same awkward inputs return throughout: cut sequences,
 * surrogates, overlong forms and values past U+10FFFF.
 */
#include "text/utf8.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace lexorin::text {
namespace {

// A sequence that starts well but is cut gives one replacement, as E2 82 does. In ED A0 80 the A0
// may not follow ED, so no two bytes belong together and each gets its own, three in all.
TEST(Utf8, LossyDecodingReplacesEachIllFormedSubsequence) {
  const std::string fffd = "\xEF\xBF\xBD";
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
  EXPECT_TRUE(is_valid_utf8("\xF0\x9F\x98\x80"));
  EXPECT_FALSE(is_valid_utf8("\xF0\x9F\x98"));
}

// One decoder serves every call, so the order matters. C3 is held back until A9 completes it, and
// the four-byte character appears only with its last byte. finish() turns the E2 82 still held
// into one replacement.
TEST(Utf8Decoder, ContinuesCharactersAcrossPieces) {
  Utf8Decoder decoder;
  EXPECT_EQ(decoder.decode("caf\xC3"), "caf");
  EXPECT_EQ(decoder.decode("\xA9!"), "\xC3\xA9!");
  EXPECT_EQ(decoder.decode("\xF0\x9F"), "");
  EXPECT_EQ(decoder.decode("\x98"), "");
  EXPECT_EQ(decoder.decode("\x80"), "\xF0\x9F\x98\x80");
  EXPECT_EQ(decoder.decode("\xE2\x82"), "");
  EXPECT_EQ(decoder.finish(), "\xEF\xBF\xBD");
}

TEST(Utf8Decoder, ReplacesWhatIsNotUtf8) {
  const std::string r = "\xEF\xBF\xBD";
  struct Case {
    std::string in, out;
  };
  // The "a\x80" literal is split because b is a hex digit and would be read as part of the escape.
  const Case cases[] = {
      {"\xC3(", r + "("},
      {"\xC0\xAF", r + r},
      {"\xE0\x80\x80", r + r + r},
      {"\xED\xA0\x80", r + r + r},
      {"\xF4\x90\x80\x80", r + r + r + r},
      {"\xF8", r},
      {"a\x80"
       "b",
       "a" + r + "b"},
      {"\xE2\x82\xAC", "\xE2\x82\xAC"},
  };
  for (const auto& c : cases) {
    Utf8Decoder decoder;
    EXPECT_EQ(decoder.decode(c.in) + decoder.finish(), c.out);
  }
}

// Offsets count bytes, not characters: after the two-byte C3 A9 the stray 80 is at 2.
TEST(Utf8, FirstInvalidIsTheOffsetOfTheFirstIllFormedSequence) {
  const std::pair<std::string, std::optional<std::size_t>> cases[] = {
      {"", std::nullopt},      {"plain \xC3\xA9 \xF0\x9F\x98\x80", std::nullopt},
      {"ab\xFF", 2},           {"a\xC0\x80", 1},  // overlong NUL
      {"ab\xED\xA0\x80", 2},                      // surrogate
      {"abc\xF0\x9F\x98", 3},                     // cut at the end
      {"\xF4\x90\x80\x80", 0},                    // past U+10FFFF
      {"\xC3\xA9\x80", 2},                        // a stray continuation byte
  };
  for (const auto& [in, at] : cases) {
    EXPECT_EQ(first_invalid_utf8(in), at) << in;
    EXPECT_EQ(is_valid_utf8(in), !at.has_value()) << in;
  }
}

TEST(Utf8, NextCodePointStepsOverOneCharacterOrRefuses) {
  const std::string text = "a\xC3\xA9\xE2\x80\xA8\xF0\x9F\x98\x80";
  std::size_t pos = 0;
  std::vector<char32_t> seen;
  while (const auto c = next_code_point(text, pos)) seen.push_back(*c);
  EXPECT_EQ(seen, (std::vector<char32_t>{U'a', U'\u00E9', U'\u2028', U'\U0001F600'}));
  // The loop also stops at ill-formed text, so only the position, 1 + 2 + 3 + 4 = 10 bytes, proves
  // that the end was reached.
  EXPECT_EQ(pos, text.size());

  // Refused: the position stays where it was.
  for (const std::string bad : {"\xC3", "\xC3(", "\x80", "\xE0\x80\xA0", "\xED\xA0\x80"}) {
    std::size_t at = 0;
    EXPECT_FALSE(next_code_point(bad, at)) << bad;
    EXPECT_EQ(at, 0u);
  }
}

}  // namespace
}  // namespace lexorin::text
