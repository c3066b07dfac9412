/*
 * Checks what UpdaterBuilder refuses and with which message, in two stages. endpoints() judges the
 * URLs as they are set, while build() reports a missing endpoint, an unusable public key or a
 * version that cannot be parsed. Both tests run tables of rows in which an empty error text means
 * success.
 */
#include <gtest/gtest.h>

#include "shell/update/updater.hpp"

namespace lexorin::shell {
namespace {

// A real minisign public-key file, base64 of both lines.
constexpr const char* kKey =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgNzQxRTE2RTBENEZGMTlEQgpSV1RiR2YvVTRCWWVkRHBZZEVWY2lJ"
    "VHFDMWhvVHRPUzNZY084Ym1meEpLd2dOQ0l0cC93eDR3cAo=";

UpdaterBuilder builder(std::string key = kKey, std::string version = "0.4.4") {
  // One pool serves all builders and, being static, outlives each of them, so the executor they
  // are given stays valid.
  static asio::thread_pool pool(1);
  return UpdaterBuilder(std::move(key), std::move(version), pool.get_executor());
}

TEST(UpdaterBuilder, EndpointsMustBeAbsoluteHttps) {
  struct Row {
    const char* url;
    const char* error;  // empty: accepted
  };
  // The scheme is compared without regard to case, so HTTPS passes. The messages for invalid URLs
  // end in a colon and a space because a detail follows them; the check below therefore compares
  // only the start.
  const Row rows[] = {
      {"https://api.lexorin.app/v1/updates/latest", ""},
      {"HTTPS://api.lexorin.app/v1/updates/latest", ""},
      {"http://api.lexorin.app/v1/updates/latest",
       "the endpoint http://api.lexorin.app/v1/updates/latest is not https"},
      {"ftp://h/x", "the endpoint ftp://h/x is not https"},
      {"file:///etc/passwd", "the endpoint file:///etc/passwd is not a valid URL: "},
      {"api.lexorin.app/v1/updates/latest",
       "the endpoint api.lexorin.app/v1/updates/latest is not a valid URL: "},
      {"https://", "the endpoint https:// is not a valid URL: "},
  };
  for (const Row& row : rows) {
    UpdaterBuilder b = builder();
    auto set = b.endpoints({row.url});
    if (*row.error == '\0') {
      EXPECT_TRUE(set) << row.url << ": " << set.error();
    } else {
      // Stops the test on an accepted URL, because the next line reads an error that would not be
      // there.
      ASSERT_FALSE(set) << row.url;
      EXPECT_TRUE(set.error().starts_with(row.error)) << row.url << "\n  gave: " << set.error();
    }
  }
  // One bad endpoint refuses the whole list.
  UpdaterBuilder b = builder();
  EXPECT_FALSE(b.endpoints({"https://a/x", "http://b/x"}));
  // The valid first URL was not kept either: after the refusal the builder still has no endpoint.
  EXPECT_EQ(b.build().error(), "no endpoint is set");
}

TEST(UpdaterBuilder, BuildNeedsAnEndpointAValidKeyAndVersion) {
  struct Row {
    const char* name;
    std::string key;
    std::string version;
    bool endpoint;
    const char* error;
  };
  // Each failing row differs from the good one in a single input, so its message can come only
  // from that input.
  const Row rows[] = {
      {"good", kKey, "0.4.4", true, ""},
      {"no endpoint", kKey, "0.4.4", false, "no endpoint is set"},
      {"no key", "", "0.4.4", true, "no public key is configured"},
      {"not base64", "!!!!", "0.4.4", true, "the public key is not valid base64"},
      {"not a key file", "aGVsbG8K", "0.4.4", true, "the public key is not a minisign public-key file"},
      {"bad version", kKey, "four", true, "the running version \"four\" is not a semantic version"},
  };
  for (const Row& row : rows) {
    UpdaterBuilder b = builder(row.key, row.version);
    if (row.endpoint) ASSERT_TRUE(b.endpoints({"https://127.0.0.1:1/v1/updates/latest"}));
    auto built = b.build();
    if (*row.error == '\0') {
      EXPECT_TRUE(built) << row.name << ": " << built.error();
    } else {
      ASSERT_FALSE(built) << row.name;
      EXPECT_TRUE(built.error().starts_with(row.error)) << row.name << "\n  gave: " << built.error();
    }
  }
}

}  // namespace
}  // namespace lexorin::shell
