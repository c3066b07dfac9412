/*
 * Checks the pieces of an authorization-code login with PKCE: the verifier and its challenge, the
 * random state, the authorize URL and the body of the token exchange. The URL and the body are
 * compared as whole strings, so a change in the order of keys or in the escaping fails here. The
 * endpoints and device data are passed in as fixed values, apart from the test of the compiled
 * endpoints.
 */
#include <gtest/gtest.h>
#include <openssl/provider.h>

#include <set>
#include <stdexcept>

#include "auth/login.hpp"

namespace lexorin::auth {
namespace {

// Padding with '=' is refused, but an empty text passes, so callers check the length as well. The
// cast is needed because isalnum is undefined for negative char values.
bool is_base64url(const std::string& text) {
  for (char c : text)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') return false;
  return true;
}

TEST(Pkce, VerifierAndChallengeAreUnpaddedBase64Url) {
  std::set<std::string> verifiers;
  for (int i = 0; i < 50; ++i) {
    const Pkce pkce = generate_pkce();
    // Unpadded base64url needs 43 characters for 32 bytes: 256 bits at 6 bits each is 42.7,
    // rounded up. A SHA-256 digest is 32 bytes too, hence the same length for the challenge.
    EXPECT_EQ(pkce.verifier.size(), 43u);
    EXPECT_EQ(pkce.challenge.size(), 43u);
    EXPECT_TRUE(is_base64url(pkce.verifier)) << pkce.verifier;
    EXPECT_TRUE(is_base64url(pkce.challenge)) << pkce.challenge;
    verifiers.insert(pkce.verifier);
  }
  EXPECT_EQ(verifiers.size(), 50u);
}

TEST(Pkce, ChallengeIsSha256OfTheVerifierText) {
  // The example pair of RFC 7636, appendix B.
  EXPECT_EQ(pkce_from_verifier("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk").challenge,
            "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

// With no provider of SHA-256, the digest fails: the pair must not come out
// with a challenge made of nothing. Run in a fresh process, whose library
// context has only the null provider.
TEST(PkceDeathTest, AFailedDigestIsNeverAChallenge) {
  // The "threadsafe" style runs the test binary anew for the child instead of only forking, so
  // providers loaded by earlier tests are not carried over.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The exit code tells the outcomes apart: 3 is the expected exception, 4 means the null provider
  // did not load, 2 an empty challenge was returned and 5 a challenge came out after all.
  EXPECT_EXIT(
      {
        if (OSSL_PROVIDER_load(nullptr, "null") == nullptr) std::_Exit(4);
        try {
          const Pkce pkce = pkce_from_verifier("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk");
          std::_Exit(pkce.challenge.empty() ? 2 : 5);
        } catch (const std::runtime_error&) {
          std::_Exit(3);
        }
      },
      ::testing::ExitedWithCode(3), "");
}

TEST(State, TwentyTwoCharactersFreshEachTime) {
  const std::string a = generate_state(), b = generate_state();
  // 22 unpadded characters hold 16 bytes: 128 bits at 6 bits each is 21.3, rounded up.
  EXPECT_EQ(a.size(), 22u);
  EXPECT_TRUE(is_base64url(a));
  EXPECT_NE(a, b);
}

TEST(AuthorizeUrl, ByteForByte) {
  const Endpoints endpoints{"https://id.example", "abcdefghijklmnopqrstuvwxyz012345", "https://www.example",
                            "https://api.lexorin.app"};
  const DeviceInfo device{std::string(64, 'a'), "0.4.4", "linux", "x86_64", "pt-BR"};
  // Reserved characters in the redirect address and the audience are percent-encoded, and the
  // spaces between scopes become %20, not a plus sign.
  EXPECT_EQ(authorize_url(endpoints, "STATE_state-0123456789", "CHALLENGE", device),
            "https://id.example/authorize?response_type=code&client_id=abcdefghijklmnopqrstuvwxyz012345"
            "&redirect_uri=https%3A%2F%2Fwww.example%2Fauth-forward"
            "&scope=openid%20profile%20email%20offline_access&state=STATE_state-0123456789"
            "&code_challenge=CHALLENGE&code_challenge_method=S256&audience=https%3A%2F%2Fapi.lexorin.app"
            "&device_id=" +
                std::string(64, 'a') + "&os=linux&arch=x86_64&app_version=0.4.4&locale=pt-BR");
}

TEST(CompiledEndpoints, HaveTheShapeTheProviderExpects) {
  const Endpoints& e = compiled_endpoints();
  EXPECT_EQ(e.client_id.size(), 32u);
  for (char c : e.client_id) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)));
  EXPECT_TRUE(e.identity_provider.starts_with("https://"));
  EXPECT_TRUE(e.web_site.starts_with("https://"));
  // redirect_uri() joins "/auth-forward" straight onto the site, so a slash at the end would be
  // doubled.
  EXPECT_NE(e.identity_provider.back(), '/');
  EXPECT_NE(e.web_site.back(), '/');
  EXPECT_EQ(e.redirect_uri(), e.web_site + "/auth-forward");
  EXPECT_EQ(e.audience, "https://api.lexorin.app");
}

TEST(ExchangeBody, CompactWithKeysInOrder) {
  const Endpoints endpoints{"https://id.example", "CLIENT", "https://www.example", "aud"};
  // Unlike in the URL, nothing is percent-encoded here: the plus, the space and the UTF-8 letter
  // go into the JSON as they are.
  EXPECT_EQ(exchange_request_body(endpoints, "c+d é", "VERIFIER"),
            R"({"client_id":"CLIENT","code":"c+d é","code_verifier":"VERIFIER",)"
            R"("grant_type":"authorization_code","redirect_uri":"https://www.example/auth-forward"})");
}

}  // namespace
}  // namespace lexorin::auth
