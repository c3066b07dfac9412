/*
 * Checks base64 encoding and decoding in the standard padded form and the URL form without
 * padding. Known pairs are tried in both directions, then all 256 byte values, then texts the
 * decoder must refuse.
 */
#include "text/base64.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lexorin::text {
namespace {

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

TEST(Base64, EncodesTheRfc4648VectorsInBothAlphabets) {
  struct Case {
    std::string in, standard, url;
  };
  // The last row's 24 bits split into 62, 63, 62, 63, the two values whose letters differ between
  // the alphabets.
  const Case cases[] = {
      {"", "", ""},
      {"f", "Zg==", "Zg"},
      {"fo", "Zm8=", "Zm8"},
      {"foo", "Zm9v", "Zm9v"},
      {"foob", "Zm9vYg==", "Zm9vYg"},
      {"fooba", "Zm9vYmE=", "Zm9vYmE"},
      {"foobar", "Zm9vYmFy", "Zm9vYmFy"},
      {"\xFB\xFF\xBF", "+/+/", "-_-_"},  // the two alphabets' differing letters
  };
  for (const auto& c : cases) {
    EXPECT_EQ(base64_encode(bytes_of(c.in)), c.standard) << c.in;
    EXPECT_EQ(base64_encode(bytes_of(c.in), Base64::kUrlUnpadded), c.url) << c.in;
    EXPECT_EQ(base64_decode(c.standard), bytes_of(c.in)) << c.standard;
    EXPECT_EQ(base64_decode(c.url, Base64::kUrlUnpadded), bytes_of(c.in)) << c.url;
  }
}

TEST(Base64, EveryByteValueComesBack) {
  std::vector<std::uint8_t> all(256);
  // The counter is an int because an 8-bit one would wrap to 0 and never reach 256.
  for (int i = 0; i < 256; ++i) all[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  EXPECT_EQ(base64_decode(base64_encode(all)), all);
  EXPECT_EQ(base64_decode(base64_encode(all, Base64::kUrlUnpadded), Base64::kUrlUnpadded), all);
}

// A lone "Z" carries six bits, too few for a byte. Padding is required in the standard form and
// refused in the URL form.
TEST(Base64, RefusesAnythingButTheWholeTextInItsAlphabet) {
  for (const std::string_view bad : {"Zg", "Zg=", "Zm9v\n", " Zm9v", "Zm9v!", "-_-_", "Zm9vYg==Zg==", "Z"})
    EXPECT_FALSE(base64_decode(bad)) << bad;
  for (const std::string_view bad : {"Zg==", "+/+/", "Zm9v ", "Z"})
    EXPECT_FALSE(base64_decode(bad, Base64::kUrlUnpadded)) << bad;
}

}  // namespace
}  // namespace lexorin::text
