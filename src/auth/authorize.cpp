// PKCE pair, state value and the authorize URL.
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <span>
#include <stdexcept>

#include "auth/login.hpp"
#include "http/url.hpp"
#include "text/base64.hpp"

namespace lexorin::auth {

namespace {

// The URL-safe alphabet without padding lets authorize_url append the results without
// percent-encoding them.
std::string base64url(std::span<const unsigned char> bytes) {
  return text::base64_encode(bytes, text::Base64::kUrlUnpadded);
}

template <std::size_t N>
std::array<unsigned char, N> random_bytes() {
  std::array<unsigned char, N> bytes{};
  // RAND_bytes signals success only with 1; going on after a failure could pass off the
  // zero-filled array as random.
  if (RAND_bytes(bytes.data(), static_cast<int>(N)) != 1)
    throw std::runtime_error("the system's random generator failed");
  return bytes;
}

}  // namespace

// The hash runs over the verifier's characters, not the random bytes they encode, as the S256
// method demands.
Pkce pkce_from_verifier(std::string verifier) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // A failed digest would leave a challenge of nothing, which no provider could match.
  if (EVP_Digest(verifier.data(), verifier.size(), digest, &length, EVP_sha256(), nullptr) != 1 ||
      length != 32)
    throw std::runtime_error("SHA-256 of the PKCE verifier failed");
  // The buffer is larger than a SHA-256 digest, so the span stops at length: 32 bytes, which
  // become 43 characters.
  return Pkce{std::move(verifier), base64url(std::span(digest, length))};
}

Pkce generate_pkce() {
  // 32 bytes encode to 43 characters, the shortest verifier PKCE permits.
  const auto bytes = random_bytes<32>();
  return pkce_from_verifier(base64url(bytes));
}

std::string generate_state() {
  const auto bytes = random_bytes<16>();
  return base64url(bytes);
}

// state, challenge and client_id go in unescaped, so they must already be URL-safe, as the output
// of generate_state and pkce_from_verifier is.
std::string authorize_url(const Endpoints& endpoints, const std::string& state, const std::string& challenge,
                          const DeviceInfo& device) {
  std::string url = endpoints.authorize_endpoint();
  url += "?response_type=code";
  url += "&client_id=" + endpoints.client_id;
  url += "&redirect_uri=" + http::percent_encode(endpoints.redirect_uri());
  url += "&scope=" + http::percent_encode(kScope);
  url += "&state=" + state;
  url += "&code_challenge=" + challenge;
  url += "&code_challenge_method=S256";
  url += "&audience=" + http::percent_encode(endpoints.audience);
  url += "&device_id=" + http::percent_encode(device.device_id);
  url += "&os=" + http::percent_encode(device.os);
  url += "&arch=" + http::percent_encode(device.arch);
  url += "&app_version=" + http::percent_encode(device.app_version);
  url += "&locale=" + http::percent_encode(device.locale);
  return url;
}

}  // namespace lexorin::auth
