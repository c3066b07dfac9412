/*
 * Converts between bytes and base64 text through libsodium, with both directions taking their
 * variant from the same mapping. Each allocates its buffer before the call and then shrinks it to
 * what was written.
 */
#include "text/base64.hpp"

#include <sodium.h>

namespace lexorin::text {

namespace {

int variant_of(Base64 alphabet) {
  return alphabet == Base64::kStandard ? sodium_base64_VARIANT_ORIGINAL
                                       : sodium_base64_VARIANT_URLSAFE_NO_PADDING;
}

}  // namespace

std::string base64_encode(std::span<const std::uint8_t> bytes, Base64 alphabet) {
  const int variant = variant_of(alphabet);
  // The encoded length counts the terminating NUL that sodium writes.
  std::string out(sodium_base64_encoded_len(bytes.size(), variant), '\0');
  sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(), variant);
  out.resize(out.size() - 1);
  while (!out.empty() && out.back() == '\0') out.pop_back();
  return out;
}

std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text, Base64 alphabet) {
  // Three bytes for each full group of four characters and three more for a short last group:
  // "TWFu" gets room for 6 and uses 3.
  std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  const char* end = nullptr;
  // Given an end pointer, sodium stops at the first foreign character and still reports success,
  // so only the comparison with the end of the text rejects trailing characters.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, &end,
                        variant_of(alphabet)) != 0 ||
      end != text.data() + text.size())
    return std::nullopt;
  out.resize(length);
  return out;
}

}  // namespace lexorin::text
