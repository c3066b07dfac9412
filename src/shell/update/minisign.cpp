/*
 * Reads minisign public keys and checks data against minisign signature files. Both kinds of file
 * arrive wrapped in base64: the wrapper is decoded, the text split into lines, and the key or
 * signature line decoded once more into two algorithm letters, eight id bytes and the key or
 * signature itself. minisign_verify compares key ids first, then checks the signature over the
 * data, then the one over the trusted comment, and succeeds only if all of them pass. Each public
 * function makes sure that libsodium has been initialised before doing anything else.
 */
#include "shell/update/minisign.hpp"

#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "text/base64.hpp"

namespace lexorin::shell {

namespace {

constexpr std::string_view kUntrusted = "untrusted comment: ";
constexpr std::string_view kTrusted = "trusted comment: ";
// Compared with the length of the base64 text, before it is decoded, so oversized input costs no
// decoding.
constexpr std::size_t kMaxFileText = 8192;  // a .minisig file is well under 1 KB

bool sodium_ready() {
  // sodium_init returns 0 at first, 1 when already initialised and -1 on failure, hence the >= 0.
  // The static makes the call happen once, even with several threads, and a failure is remembered
  // too.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

std::expected<std::vector<std::uint8_t>, std::string> decode_base64(std::string_view text, const char* what) {
  auto bytes = text::base64_decode(text);
  if (!bytes) return std::unexpected(std::string(what) + " is not valid base64");
  return std::move(*bytes);
}

// The file's lines, without their line ends ("\n" or "\r\n").
std::vector<std::string_view> lines_of(std::string_view text) {
  // The views point into `text`, so its buffer must outlive the result. A final line end adds no
  // empty line: "a\nb\n" gives two lines, and empty text gives none.
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto at = text.find('\n');
    std::string_view line = text.substr(0, at);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (at == std::string_view::npos) break;
    text.remove_prefix(at + 1);
  }
  return lines;
}

std::string hex(const std::array<std::uint8_t, 8>& id) {
  // minisign prints the id as a little-endian 64-bit number.
  std::string out;
  char buf[3];
  // Walks from the last byte to the first, so the bytes 01 02 03 04 05 06 07 08 are shown as
  // 0807060504030201.
  for (auto it = id.rbegin(); it != id.rend(); ++it) {
    std::snprintf(buf, sizeof buf, "%02X", *it);
    out += buf;
  }
  return out;
}

}  // namespace

std::expected<MinisignKey, std::string> MinisignKey::from_base64_file(std::string_view base64) {
  if (!sodium_ready()) return std::unexpected(std::string("the signature library cannot start"));
  if (base64.size() > kMaxFileText) return std::unexpected(std::string("the public key is too long"));
  auto file = decode_base64(base64, "the public key");
  if (!file) return std::unexpected(file.error());
  // The view refers to the decoded bytes in `file`, which live until the call returns; the key
  // that comes back holds its own copies.
  return from_file_text(std::string_view(reinterpret_cast<const char*>(file->data()), file->size()));
}

std::expected<MinisignKey, std::string> MinisignKey::from_file_text(std::string_view text) {
  if (!sodium_ready()) return std::unexpected(std::string("the signature library cannot start"));
  const auto lines = lines_of(text);
  // Only the first two lines matter; further ones are ignored.
  if (lines.size() < 2 || !lines[0].starts_with(kUntrusted))
    return std::unexpected(std::string("the public key is not a minisign public-key file"));
  auto raw = decode_base64(lines[1], "the public key line");
  if (!raw) return std::unexpected(raw.error());
  // The size of 42 bytes is tested first, so the two letters are read only when they exist.
  if (raw->size() != 2 + 8 + 32 || (*raw)[0] != 'E' || (*raw)[1] != 'd')
    return std::unexpected(std::string("the public key is not an Ed25519 minisign key"));
  MinisignKey key;
  // The id fills bytes 2 to 9 and the key bytes 10 to 41.
  std::copy_n(raw->begin() + 2, 8, key.key_id.begin());
  std::copy_n(raw->begin() + 10, 32, key.public_key.begin());
  return key;
}

std::expected<void, std::string> minisign_verify(const MinisignKey& key, std::string_view signature_base64,
                                                 std::string_view data) {
  if (!sodium_ready()) return std::unexpected(std::string("the signature library cannot start"));
  if (signature_base64.size() > kMaxFileText)
    return std::unexpected(std::string("the signature is too long"));
  auto file = decode_base64(signature_base64, "the signature");
  if (!file) return std::unexpected(file.error());
  const auto lines = lines_of(std::string_view(reinterpret_cast<const char*>(file->data()), file->size()));
  // Expects an untrusted comment, the signature, a trusted comment and the signature that covers
  // it, in this order. The text of the first line is covered by neither signature; only its prefix
  // is looked at.
  if (lines.size() < 4 || !lines[0].starts_with(kUntrusted) || !lines[2].starts_with(kTrusted))
    return std::unexpected(std::string("the signature is not a minisign signature file"));
  auto sig = decode_base64(lines[1], "the signature line");
  if (!sig) return std::unexpected(sig.error());
  // 74 bytes: two letters, eight of id and a 64-byte Ed25519 signature. The fixed offsets below
  // rely on this.
  if (sig->size() != 2 + 8 + crypto_sign_BYTES)
    return std::unexpected(std::string("the signature line has the wrong length"));
  // The case of the second letter decides what was signed: "ED" means the hash of the data, "Ed"
  // the data itself.
  const bool prehashed = (*sig)[0] == 'E' && (*sig)[1] == 'D';
  const bool legacy = (*sig)[0] == 'E' && (*sig)[1] == 'd';
  if (!prehashed && !legacy) return std::unexpected(std::string("the signature uses an unknown algorithm"));
  std::array<std::uint8_t, 8> key_id{};
  std::copy_n(sig->begin() + 2, 8, key_id.begin());
  // A matching id proves nothing by itself, as it is not secret; the comparison gives a clear
  // error for a wrong key before the real check.
  if (key_id != key.key_id)
    return std::unexpected("the signature was made with another key (key id " + hex(key_id) + ", expected " +
                           hex(key.key_id) + ")");
  // Points into `sig`, which must stay alive and unchanged until signed_text is built below.
  const std::uint8_t* signature = sig->data() + 10;

  // Starts as a failure, so only a verification that returns 0 lets the function go on.
  int verified = -1;
  if (prehashed) {
    // An unkeyed 64-byte BLAKE2b digest. Its length is part of the hash's parameters, so a shorter
    // digest would not be a prefix of this one and the check would fail.
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest{};
    crypto_generichash(digest.data(), digest.size(), reinterpret_cast<const std::uint8_t*>(data.data()),
                       data.size(), nullptr, 0);
    verified = crypto_sign_verify_detached(signature, digest.data(), digest.size(), key.public_key.data());
  } else {
    verified = crypto_sign_verify_detached(signature, reinterpret_cast<const std::uint8_t*>(data.data()),
                                           data.size(), key.public_key.data());
  }
  if (verified != 0) return std::unexpected(std::string("the signature does not match the package"));

  // The trusted comment is signed together with the file's signature.
  const std::string_view comment = lines[2].substr(kTrusted.size());
  auto global = decode_base64(lines[3], "the trusted comment's signature");
  if (!global) return std::unexpected(global.error());
  if (global->size() != crypto_sign_BYTES)
    return std::unexpected(std::string("the trusted comment's signature has the wrong length"));
  // The signed message is the 64 raw signature bytes followed by the comment without its prefix
  // and line end. Including the signature ties the comment to it, so a comment taken from another
  // signature file does not verify.
  std::vector<std::uint8_t> signed_text(signature, signature + crypto_sign_BYTES);
  signed_text.insert(signed_text.end(), comment.begin(), comment.end());
  if (crypto_sign_verify_detached(global->data(), signed_text.data(), signed_text.size(),
                                  key.public_key.data()) != 0)
    return std::unexpected(std::string("the trusted comment's signature does not verify"));
  return {};
}

}  // namespace lexorin::shell
