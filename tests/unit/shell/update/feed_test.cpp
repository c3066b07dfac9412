/*
 * Feeds JSON bodies to read_feed with a fixed running version and target, and sorts the results
 * three ways: an error, a success without an update, or a success holding one. The result is an
 * optional inside an expected-like value, so the tests check the outer layer before they look into
 * the inner one. Rows that must fail are matched by how their error text begins. The last two
 * tests call is_rfc3339 and current_target directly.
 */
#include "shell/update/feed.hpp"

#include <gtest/gtest.h>

namespace lexorin::shell {
namespace {

// Fixed instead of taken from current_target(), because the bodies and error texts below spell out
// linux-x86_64 and must match on every processor.
constexpr const char* kTarget = "linux-x86_64";

// The unchecked dereference holds because "0.4.4" is a complete version. The tables are built
// around this value: raise it to 0.4.5 and the row "0.4.5" stops being an update.
SemVer running() { return *SemVer::parse("0.4.4"); }

TEST(UpdateFeed, ReadsBothShapes) {
  struct Row {
    const char* name;
    const char* body;
    const char* url;
  };
  const Row rows[] = {
      {"top level",
       R"({"version":"0.5.0","notes":"n","pub_date":"2026-12-01T10:00:00Z","url":"https://h/p.tar.gz","signature":"c2ln"})",
       "https://h/p.tar.gz"},
      {"platforms",
       R"({"version":"v0.5.0","platforms":{"linux-aarch64":{"url":"https://h/arm","signature":"x"},
           "linux-x86_64":{"url":"https://h/x64","signature":"c2ln"}}})",
       "https://h/x64"},
      {"platforms win over the top level",
       R"({"version":"0.5.0","url":"https://h/top","signature":"t","platforms":{"linux-x86_64":{"url":"https://h/mine","signature":"c2ln"}}})",
       "https://h/mine"},
      {"unknown members are ignored",
       R"({"version":"0.5.0","url":"https://h/u","signature":"c2ln","extra":[1,{}]})", "https://h/u"},
  };
  for (const Row& row : rows) {
    auto read = read_feed(row.body, running(), kTarget);
    // Both layers are asserted, not just expected, since the lines after them dereference both.
    ASSERT_TRUE(read) << row.name << ": " << read.error();
    ASSERT_TRUE(read->has_value()) << row.name;
    EXPECT_EQ((*read)->url, row.url) << row.name;
    // The row that says "v0.5.0" must also print as "0.5.0": the prefix is dropped in parsing.
    EXPECT_EQ((*read)->version.to_string(), "0.5.0") << row.name;
  }
  // Only the first row carries notes and pub_date. The loop has already asserted that this body
  // yields an update, so the dereferences below hold.
  auto first = read_feed(rows[0].body, running(), kTarget);
  EXPECT_EQ((*first)->notes, "n");
  EXPECT_EQ((*first)->pub_date, "2026-12-01T10:00:00Z");
  EXPECT_EQ((*first)->signature, "c2ln");
}

// "0.4.4+rebuild" ranks equal to 0.4.4 because build metadata does not count, and "0.4.4-rc.9"
// ranks below it as a pre-release. "0.4.5-rc.1" is still newer, since the patch number decides
// before the pre-release part is looked at.
TEST(UpdateFeed, OnlyAStrictlyNewerVersionIsAnUpdate) {
  const std::pair<const char*, bool> rows[] = {
      {"0.4.4", false},     {"v0.4.4", false},     {"0.4.4+rebuild", false},
      {"0.4.3", false},     {"0.4.4-rc.9", false}, {"0.3.99", false},
      {"0.4.5-rc.1", true}, {"0.4.5", true},       {"1.0.0", true},
  };
  for (const auto& [version, update] : rows) {
    // Plain splicing gives valid JSON only while no version in the table holds a quote or a
    // backslash.
    const std::string body =
        std::string(R"({"version":")") + version + R"(","url":"https://h/p","signature":"s"})";
    auto read = read_feed(body, running(), kTarget);
    ASSERT_TRUE(read) << version << ": " << read.error();
    EXPECT_EQ(read->has_value(), update) << version;
  }
}

// 0.4.0 is older than 0.4.4, so the lack of a linux-x86_64 package must not matter. With a newer
// version the same gap is an error, as the darwin-x86_64 row of the next test shows.
TEST(UpdateFeed, AnOlderVersionNeedsNoPackageForThisTarget) {
  auto read =
      read_feed(R"({"version":"0.4.0","platforms":{"linux-riscv64":{"url":"https://h/r","signature":"s"}}})",
                running(), kTarget);
  ASSERT_TRUE(read) << read.error();
  EXPECT_FALSE(read->has_value());
}

// Some rows pin down precedence. The 0.4.0 row with 30 February fails although that version is no
// update, so the date is checked regardless. Neither url nor signature means "no package", while
// one without the other is malformed. A platforms object lacking this target is not rescued by a
// top-level url.
TEST(UpdateFeed, RefusesBadDocumentsWithTheirOwnErrors) {
  struct Row {
    const char* body;
    const char* error;  // the start of the error
  };
  const Row rows[] = {
      {"", "the update feed is malformed: not JSON"},
      {"{\"version\":", "the update feed is malformed: not JSON"},
      {"[]", "the update feed is malformed: the document is array, expected an object"},
      {"null", "the update feed is malformed: the document is null, expected an object"},
      {R"({"url":"https://h/p","signature":"s"})", "the update feed is malformed: \"version\" is missing"},
      {R"({"version":5})", "the update feed is malformed: \"version\" is number, expected a string"},
      {R"({"version":"5"})", "the update feed is malformed: \"5\" is not a semantic version"},
      {R"({"version":"0.5.0","notes":7,"url":"https://h/p","signature":"s"})",
       "the update feed is malformed: \"notes\" is number, expected a string"},
      {R"({"version":"0.5.0","pub_date":true,"url":"https://h/p","signature":"s"})",
       "the update feed is malformed: \"pub_date\" is boolean, expected a string"},
      {R"({"version":"0.5.0","pub_date":"yesterday","url":"https://h/p","signature":"s"})",
       "the update feed is malformed: \"pub_date\" is not an RFC 3339 date-time"},
      {R"({"version":"0.4.0","pub_date":"2026-02-30T00:00:00Z"})",
       "the update feed is malformed: \"pub_date\" is not an RFC 3339 date-time"},
      {R"({"version":"0.5.0","url":5,"signature":"s"})",
       "the update feed is malformed: \"url\" is number, expected a string"},
      {R"({"version":"0.5.0","url":"https://h/p","signature":null})",
       "the update feed is malformed: \"signature\" is null, expected a string"},
      {R"({"version":"0.5.0","url":"https://h/p"})",
       "the update feed is malformed: \"signature\" is missing"},
      {R"({"version":"0.5.0","signature":"s"})", "the update feed is malformed: \"url\" is missing"},
      {R"({"version":"0.5.0"})", "the update feed has no package for linux-x86_64"},
      {R"({"version":"0.5.0","platforms":[]})",
       "the update feed is malformed: \"platforms\" is array, expected an object"},
      {R"({"version":"0.5.0","platforms":{"linux-x86_64":"https://h/p"}})",
       "the update feed is malformed: \"platforms\" member \"linux-x86_64\" is string, expected an object"},
      {R"({"version":"0.5.0","platforms":{"linux-x86_64":{"url":"https://h/p","signature":1}}})",
       "the update feed is malformed: \"platforms\" member \"linux-x86_64\": \"signature\" is number"},
      {R"({"version":"0.5.0","url":"https://h/p","signature":"s","platforms":{"darwin-x86_64":{"url":"https://h/m","signature":"s"}}})",
       "the update feed has no package for linux-x86_64"},
      {R"({"version":"0.5.0","url":"http://h/p","signature":"s"})",
       "the package URL is not https: http://h/p"},
      {R"({"version":"0.5.0","url":"file:///etc/passwd","signature":"s"})", "the package URL is not valid"},
      {R"({"version":"0.5.0","url":"ftp://h/p","signature":"s"})", "the package URL is not https: ftp://h/p"},
      {R"({"version":"0.5.0","url":"h/p","signature":"s"})", "the package URL is not valid"},
  };
  for (const Row& row : rows) {
    auto read = read_feed(row.body, running(), kTarget);
    ASSERT_FALSE(read) << row.body;
    // A prefix match lets a row leave out the end of a message, as the "signature" row inside
    // platforms does after "is number".
    EXPECT_TRUE(read.error().starts_with(row.error)) << row.body << "\n  gave: " << read.error();
  }
}

TEST(UpdateFeed, RefusesDeepNestingUnread) {
  // The brackets balance, 10000 each way, so depth is the only thing wrong. They sit in the
  // unknown member "x", which shows that the depth limit covers members that would otherwise be
  // ignored.
  const std::string body =
      R"({"version":"0.5.0","x":)" + std::string(10000, '[') + std::string(10000, ']') + "}";
  auto read = read_feed(body, running(), kTarget);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), "the update feed is malformed: nested too deeply");
}

// Lower-case t and z, second 60 and a numeric offset pass. A fraction needs a digit after its
// point, an offset needs its colon and an hour below 24, and 29 February passes for 2024 but not
// for 2025.
TEST(UpdateFeed, Rfc3339DateTimes) {
  const std::pair<const char*, bool> rows[] = {
      {"2026-12-17T12:00:00Z", true},
      {"2026-12-17t12:00:00z", true},
      {"2026-12-17T12:00:00.123Z", true},
      {"2026-12-17T12:00:00+05:30", true},
      {"2024-02-29T00:00:00Z", true},
      {"2016-12-31T23:59:60Z", true},
      {"2026-12-17", false},
      {"2026-12-17T12:00:00", false},
      {"2026-12-17 12:00:00Z", false},
      {"2026-13-01T00:00:00Z", false},
      {"2025-02-29T00:00:00Z", false},
      {"2026-12-17T24:00:00Z", false},
      {"2026-12-17T12:00:00.Z", false},
      {"2026-12-17T12:00:00+0530", false},
      {"2026-12-17T12:00:00Zjunk", false},
      {"2026-12-17T12:00:00+24:00", false},
      {"", false},
  };
  for (const auto& [text, valid] : rows) EXPECT_EQ(is_rfc3339(text), valid) << text;
}

// The exact name is checked on the two processors listed; a build for another one checks only the
// prefix.
TEST(UpdateFeed, TargetNamesTheProcessor) {
  const std::string target = current_target();
  EXPECT_TRUE(target.starts_with("linux-")) << target;
#if defined(__x86_64__)
  EXPECT_EQ(target, "linux-x86_64");
#elif defined(__aarch64__)
  EXPECT_EQ(target, "linux-aarch64");
#endif
}

}  // namespace
}  // namespace lexorin::shell
