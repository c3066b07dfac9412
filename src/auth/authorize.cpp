// PKCE pair, state value and the authorize URL.
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <stdexcept>

#include "auth/login.hpp"

namespace lexorin::auth {

namespace {

std::string base64url(const unsigned char* data, std::size_t size) {
  std::string out(4 * ((size + 2) / 3) + 1, '\0');
  const int written =
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data, static_cast<int>(size));
  out.resize(static_cast<std::size_t>(written));
  while (!out.empty() && out.back() == '=') out.pop_back();
  for (char& c : out) {
    if (c == '+') c = '-';
    if (c == '/') c = '_';
  }
  return out;
}

template <std::size_t N>
std::array<unsigned char, N> random_bytes() {
  std::array<unsigned char, N> bytes{};
  if (RAND_bytes(bytes.data(), static_cast<int>(N)) != 1)
    throw std::runtime_error("the system's random generator failed");
  return bytes;
}

}  // namespace

Pkce pkce_from_verifier(std::string verifier) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // A failed digest would leave a challenge of nothing, which no provider could match.
  if (EVP_Digest(verifier.data(), verifier.size(), digest, &length, EVP_sha256(), nullptr) != 1 ||
      length != 32)
    throw std::runtime_error("SHA-256 of the PKCE verifier failed");
  return Pkce{std::move(verifier), base64url(digest, length)};
}

Pkce generate_pkce() {
  const auto bytes = random_bytes<32>();
  return pkce_from_verifier(base64url(bytes.data(), bytes.size()));
}

std::string generate_state() {
  const auto bytes = random_bytes<16>();
  return base64url(bytes.data(), bytes.size());
}

std::string percent_encode(std::string_view value) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  out.reserve(value.size() * 3);
  for (unsigned char c : value) {
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                            c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 0xF]);
    }
  }
  return out;
}

std::string authorize_url(const Endpoints& endpoints, const std::string& state, const std::string& challenge,
                          const DeviceInfo& device) {
  std::string url = endpoints.authorize_endpoint();
  url += "?response_type=code";
  url += "&client_id=" + endpoints.client_id;
  url += "&redirect_uri=" + percent_encode(endpoints.redirect_uri());
  url += "&scope=" + percent_encode(kScope);
  url += "&state=" + state;
  url += "&code_challenge=" + challenge;
  url += "&code_challenge_method=S256";
  url += "&audience=" + percent_encode(endpoints.audience);
  url += "&device_id=" + percent_encode(device.device_id);
  url += "&os=" + percent_encode(device.os);
  url += "&arch=" + percent_encode(device.arch);
  url += "&app_version=" + percent_encode(device.app_version);
  url += "&locale=" + percent_encode(device.locale);
  return url;
}

}  // namespace lexorin::auth
