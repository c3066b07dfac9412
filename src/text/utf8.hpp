// UTF-8 for every layer: checks, code-point steps and the lossy decoder. Uses the C++
// standard library and the header-only utfcpp only, so that any folder (and dravik) may use it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace lexorin::text {

bool is_valid_utf8(std::string_view bytes);
// The offset of the first byte that does not start a well-formed sequence; none when valid.
std::optional<std::size_t> first_invalid_utf8(std::string_view bytes);

// The code point of the well-formed sequence at `pos`, and `pos` moved past it; none (and `pos`
// unchanged) when the bytes there are ill-formed or cut.
std::optional<char32_t> next_code_point(std::string_view text, std::size_t& pos);

// Decodes UTF-8 piece by piece: a character split between pieces is completed by the next
// piece; each maximal ill-formed subpart becomes one U+FFFD (Unicode's "best practice").
class Utf8Decoder {
 public:
  std::string decode(std::string_view piece);
  // The end of the input: an unfinished character becomes U+FFFD.
  std::string finish();

 private:
  std::string pending_;  // the started character's bytes
  int needed_ = 0;
  unsigned char lower_ = 0x80;
  unsigned char upper_ = 0xBF;
};

// The whole of `bytes` through a Utf8Decoder.
std::string decode_lossy(std::string_view bytes);

}  // namespace lexorin::text
