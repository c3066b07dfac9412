// minisign signatures (Ed25519; "ED" over the BLAKE2b-512 hash of the file,
// "Ed" over the file itself), checked the way the minisign tool checks them.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace lexorin::shell {

struct MinisignKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> public_key{};

  // From the base64 text of the whole public-key file (comment line and key line).
  static std::expected<MinisignKey, std::string> from_base64_file(std::string_view base64);
  // From the key file's own text.
  static std::expected<MinisignKey, std::string> from_file_text(std::string_view text);
};

// Checks `data` against the base64 text of a whole .minisig file: the key id
// must be the key's, the signature must verify, and so must the trusted
// comment's global signature. The error says which check failed.
std::expected<void, std::string> minisign_verify(const MinisignKey& key, std::string_view signature_base64,
                                                 std::string_view data);

}  // namespace lexorin::shell
