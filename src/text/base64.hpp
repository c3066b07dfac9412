// Base64 both ways, on libsodium's constant-time coder.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lexorin::text {

enum class Base64 {
  kStandard,     // "+" and "/", padded with "="
  kUrlUnpadded,  // "-" and "_", no padding (RFC 4648 section 5, as PKCE and OAuth state use it)
};

std::string base64_encode(std::span<const std::uint8_t> bytes, Base64 alphabet = Base64::kStandard);

// The bytes of `text`; none unless the whole text is base64 of `alphabet` (no white space).
std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text,
                                                       Base64 alphabet = Base64::kStandard);

}  // namespace lexorin::text
