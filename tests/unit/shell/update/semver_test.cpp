/*
 * Checks SemVer parsing, comparison and printing with tables of version texts. The helper v()
 * parses texts that are expected to be good, and its results go to compare() or are taken apart
 * field by field. Texts that must be refused go straight to SemVer::parse, so that their error can
 * be read.
 */
#include "shell/update/semver.hpp"

#include <gtest/gtest.h>

namespace lexorin::shell {
namespace {

// A bad text records a failure and yields a default SemVer, so the test goes on instead of
// dereferencing an error.
SemVer v(const char* text) {
  auto parsed = SemVer::parse(text);
  EXPECT_TRUE(parsed) << text << ": " << (parsed ? "" : parsed.error());
  return parsed ? *parsed : SemVer{};
}

TEST(SemVer, PrecedenceFollowsTheStandard) {
  // Each row: lower < higher.
  const std::pair<const char*, const char*> ordered[] = {
      {"0.4.4", "0.4.5"},
      {"0.4.4", "0.5.0"},
      {"0.4.4", "1.0.0"},
      {"0.9.9", "0.10.0"},  // numeric, not textual
      {"1.0.0-alpha", "1.0.0"},
      {"1.0.0-alpha", "1.0.0-alpha.1"},
      {"1.0.0-alpha.1", "1.0.0-alpha.beta"},  // numeric identifiers come before alphanumeric ones
      {"1.0.0-alpha.beta", "1.0.0-beta"},
      {"1.0.0-beta", "1.0.0-beta.2"},
      {"1.0.0-beta.2", "1.0.0-beta.11"},
      {"1.0.0-beta.11", "1.0.0-rc.1"},
      {"1.0.0-rc.1", "1.0.0"},
      {"1.0.0-rc.1", "v1.0.0"},
      {"0.4.4", "0.4.5-rc.1"},
      {"1.0.0-A", "1.0.0-a"},  // ASCII order
      {"18446744073709551614.0.0", "18446744073709551615.0.0"},
  };
  for (const auto& [lower, higher] : ordered) {
    // Both directions are checked, so a compare() that gave the same answer for either order would
    // fail.
    EXPECT_EQ(compare(v(lower), v(higher)), std::strong_ordering::less) << lower << " < " << higher;
    EXPECT_EQ(compare(v(higher), v(lower)), std::strong_ordering::greater) << higher << " > " << lower;
  }
}

TEST(SemVer, BuildMetadataAndTheLeadingVDoNotChangePrecedence) {
  const std::pair<const char*, const char*> equal[] = {
      {"1.0.0", "v1.0.0"}, {"1.0.0+build.1", "1.0.0+build.2"}, {"1.0.0-rc.1+x", "v1.0.0-rc.1"}};
  for (const auto& [a, b] : equal)
    EXPECT_EQ(compare(v(a), v(b)), std::strong_ordering::equal) << a << " = " << b;
}

// Number parts and all-digit pre-release identifiers may not start with a zero, and just one
// lower-case v may lead. The last text is 2^64, one more than the largest 64-bit value, which the
// precedence table accepts.
TEST(SemVer, RefusesWhatIsNotASemanticVersion) {
  const char* bad[] = {
      "",           "1",      "1.2",     "1.2.3.4",    "01.2.3",   "1.02.3",
      "1.2.03",     "1.2.3-", "1.2.3+",  "1.2.3-a..b", "1.2.3-01", "1.2.3-a_b",
      "1.2.3+a..b", "V1.2.3", "vv1.2.3", " 1.2.3",     "1.2.3 ",   "a.b.c",
      "-1.2.3",     "1.-2.3", "+1.2.3",  "1.2.3\n",    "1..3",     "18446744073709551616.0.0"};
  for (const char* text : bad) {
    auto parsed = SemVer::parse(text);
    EXPECT_FALSE(parsed) << '"' << text << "\" was accepted";
    if (!parsed)
      EXPECT_NE(parsed.error().find("is not a semantic version"), std::string::npos) << parsed.error();
  }
}

TEST(SemVer, KeepsItsParts) {
  // "01a" may start with a zero because its letter makes it alphanumeric; "1.2.3-01" is refused
  // above. The pre-release part is split at its dots, while the build part stays one string, and
  // to_string() leaves out the v.
  const SemVer parsed = v("v1.2.3-rc.01a.7+exp.sha.5114f85");
  EXPECT_EQ(parsed.major, 1u);
  EXPECT_EQ(parsed.minor, 2u);
  EXPECT_EQ(parsed.patch, 3u);
  EXPECT_EQ(parsed.pre, (std::vector<std::string>{"rc", "01a", "7"}));
  EXPECT_EQ(parsed.build, "exp.sha.5114f85");
  EXPECT_EQ(parsed.to_string(), "1.2.3-rc.01a.7+exp.sha.5114f85");
}

}  // namespace
}  // namespace lexorin::shell
