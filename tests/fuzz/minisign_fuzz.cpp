// The minisign files the updater reads: the public key (compiled in as base64 of the
// key file) and the package's signature (base64 of the .minisig file, from the feed).
// The input is the key file's text, a NUL byte, the signature file's text, a NUL byte
// and the signed bytes; the harness wraps the texts in base64 as the updater gets them.
// Each signature is also checked against the key the seed signatures were made with,
// so that mangled key files do not hide the signature's own checks.
#include <optional>
#include <string>

#include "fuzz_input.hpp"
#include "shell/update/minisign.hpp"
#include "text/base64.hpp"

namespace {

using namespace lexorin;

constexpr std::string_view kSeedKey =
    "untrusted comment: minisign public key 68B1AFC66425417D\n"
    "RWR9QSVkxq+xaCojA2OjsC9zmwEFXBNoOnkLktWB8CFFsdhXDqF879D+\n";
constexpr std::size_t kMaxBase64 = 8192;  // the longest file text either reader takes

std::string base64_of(std::string_view text) {
  return text::base64_encode({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

bool same(const std::expected<shell::MinisignKey, std::string>& a,
          const std::expected<shell::MinisignKey, std::string>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || (a->key_id == b->key_id && a->public_key == b->public_key);
}

// The signature file with one more character at the end of its trusted comment (the third line).
std::optional<std::string> with_other_comment(std::string signature) {
  std::size_t start = 0;
  for (int line = 0; line < 2; ++line) {
    start = signature.find('\n', start);
    if (start == std::string::npos) return std::nullopt;
    ++start;
  }
  std::size_t end = signature.find('\n', start);
  if (end == std::string::npos) end = signature.size();
  if (end > start && signature[end - 1] == '\r') --end;
  signature.insert(end, "x");
  return signature;
}

void check_signature(const shell::MinisignKey& key, std::string_view signature, std::string_view data) {
  const std::string wrapped = base64_of(signature);
  if (!shell::minisign_verify(key, wrapped, data)) return;
  fuzz::require(wrapped.size() <= kMaxBase64, "an over-long signature is refused");
  // A signature that holds is bound to these bytes and to its trusted comment.
  const std::string other_data = std::string(data) + '\n';
  fuzz::require(!shell::minisign_verify(key, wrapped, other_data), "a signature holds for its bytes only");
  const auto other = with_other_comment(std::string(signature));
  fuzz::require(other && !shell::minisign_verify(key, base64_of(*other), data),
                "a changed trusted comment breaks the signature");
}

void check(std::string_view input) {
  const std::size_t first = input.find('\0');
  const std::string_view key_text = input.substr(0, first);
  const std::string_view rest =
      first == std::string_view::npos ? std::string_view() : input.substr(first + 1);
  const std::size_t second = rest.find('\0');
  const std::string_view signature = rest.substr(0, second);
  const std::string_view signed_bytes =
      second == std::string_view::npos ? std::string_view() : rest.substr(second + 1);

  // The two ways in read the same key; the input itself as base64 text reads or is refused.
  const auto key = shell::MinisignKey::from_file_text(key_text);
  const std::string key_base64 = base64_of(key_text);
  if (key_base64.size() <= kMaxBase64)
    fuzz::require(same(shell::MinisignKey::from_base64_file(key_base64), key),
                  "a key reads the same from base64");
  (void)shell::MinisignKey::from_base64_file(input);

  static const auto seed_key = *shell::MinisignKey::from_file_text(kSeedKey);
  if (key) check_signature(*key, signature, signed_bytes);
  check_signature(seed_key, signature, signed_bytes);
  (void)shell::minisign_verify(seed_key, input, signed_bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  check(lexorin::fuzz::text_of(data, size));
  return 0;
}
