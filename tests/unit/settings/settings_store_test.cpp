/*
 * Checks the settings record on its whole way: decoding a JSON value, loading it from
 * settings.json through a StoreCollection, and saving it back under the "settings" key. Loading
 * falls back to the defaults when the record cannot be read, while saving reports its errors. The
 * fixture gives each test its own temporary folder, and opening a second StoreCollection on that
 * folder shows what really reached the disk.
 */
#include <gtest/gtest.h>

#include "settings/settings.hpp"
#include "support/temp_dir.hpp"

namespace lexorin::settings {
namespace {

using lexorin::testing::read_text;
using lexorin::testing::TempDir;
using lexorin::testing::write_text;
using nlohmann::json;

// Built during static initialisation, before main runs, so default_settings() must not depend on
// anything set up later.
const AppSettings kDefaults = AppSettings::default_settings();

TEST(AppSettings, Defaults) {
  EXPECT_EQ(kDefaults.global_shortcut, "CommandOrControl+Shift+E");
  EXPECT_EQ(kDefaults.api_host, DEFAULT_API_HOST);
  EXPECT_EQ(kDefaults.appearance, "system");
  const std::string host = DEFAULT_API_HOST;
  EXPECT_EQ(host.size(), 23u);
  EXPECT_TRUE(host.starts_with("https://"));
  EXPECT_FALSE(host.ends_with("/"));
  EXPECT_EQ(host.find('/', 8), std::string::npos);
}

// The record may be an object or an array in the order shortcut, host, appearance. Only the
// shortcut is required; the other two take their defaults when absent, but null or another type
// fails the whole read. Unknown members are ignored, while a fourth array element is an error.
// Contents are not judged: an empty shortcut and the appearance "sepia" both load.
TEST(ReadSettings, Table) {
  struct Case {
    const char* stored;
    std::optional<AppSettings> expected;  // none: the read fails
  };
  const Case cases[] = {
      // object form
      {R"({"global_shortcut": "Alt+K", "api_host": "https://x.example", "appearance": "dark"})",
       AppSettings{"Alt+K", "https://x.example", "dark"}},
      {R"({"appearance": "dark", "api_host": "h", "global_shortcut": "Alt+K"})",
       AppSettings{"Alt+K", "h", "dark"}},
      {R"({"global_shortcut": "Alt+K"})", AppSettings{"Alt+K", DEFAULT_API_HOST, "system"}},
      {R"({"global_shortcut": "Alt+K", "appearance": "sepia"})",
       AppSettings{"Alt+K", DEFAULT_API_HOST, "sepia"}},
      {R"({"global_shortcut": "Alt+K", "extra": 5})", AppSettings{"Alt+K", DEFAULT_API_HOST, "system"}},
      {R"({"global_shortcut": ""})", AppSettings{"", DEFAULT_API_HOST, "system"}},
      {R"({"api_host": "https://x.example", "appearance": "dark"})", std::nullopt},
      {R"({})", std::nullopt},
      {R"({"global_shortcut": 5})", std::nullopt},
      {R"({"global_shortcut": null})", std::nullopt},
      {R"({"global_shortcut": "Alt+K", "api_host": null})", std::nullopt},
      {R"({"global_shortcut": "Alt+K", "appearance": 1})", std::nullopt},
      {R"({"Global_shortcut": "Alt+K"})", std::nullopt},
      // array form
      {R"(["Alt+K"])", AppSettings{"Alt+K", DEFAULT_API_HOST, "system"}},
      {R"(["Alt+K", "h"])", AppSettings{"Alt+K", "h", "system"}},
      {R"(["Alt+K", "h", "light"])", AppSettings{"Alt+K", "h", "light"}},
      {R"([])", std::nullopt},
      {R"(["a", "b", "c", "d"])", std::nullopt},
      {R"([5])", std::nullopt},
      {R"(["Alt+K", 5])", std::nullopt},
      {R"(["Alt+K", "h", null])", std::nullopt},
      // other kinds
      {"null", std::nullopt},
      {"true", std::nullopt},
      {"5", std::nullopt},
      {R"("Alt+K")", std::nullopt},
  };
  for (const auto& c : cases) {
    auto read = read_settings(json::parse(c.stored));
    if (c.expected) {
      ASSERT_TRUE(read) << c.stored << ": " << read.error();
      EXPECT_EQ(*read, *c.expected) << c.stored;
    } else {
      EXPECT_FALSE(read) << c.stored;
      // EXPECT_FALSE carries on after a failure, so this guard keeps error() from being read on a
      // successful result.
      if (!read) {
        EXPECT_FALSE(read.error().empty()) << c.stored;
      }
    }
  }
}

class SettingsFile : public ::testing::Test {
 protected:
  TempDir dir;
  // Must stay declared after dir, because members are initialised in order and this one uses
  // dir.path().
  std::filesystem::path file = dir.path() / "settings.json";
};

TEST_F(SettingsFile, NoFileGivesDefaultsAndCreatesNothing) {
  shell::StoreCollection stores(dir.path());
  EXPECT_EQ(load_settings(stores), kDefaults);
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(SettingsFile, SaveIsByteExact) {
  shell::StoreCollection stores(dir.path());
  ASSERT_TRUE(save_settings(stores, AppSettings{"Alt+K", "https://x.example", "dark"}));
  // The comparison pins the two-space indent, the sorted keys and the absence of a final newline.
  EXPECT_EQ(read_text(file),
            "{\n"
            "  \"settings\": {\n"
            "    \"api_host\": \"https://x.example\",\n"
            "    \"appearance\": \"dark\",\n"
            "    \"global_shortcut\": \"Alt+K\"\n"
            "  }\n"
            "}");
  // The parentheses around AppSettings are needed: the preprocessor would otherwise split the
  // macro's arguments at the commas inside the braces.
  EXPECT_EQ(load_settings(stores), (AppSettings{"Alt+K", "https://x.example", "dark"}));
}

// Whatever broken content the file holds gives the defaults, and the next
// save rewrites the file whole with a readable record.
TEST_F(SettingsFile, BrokenFilesGiveDefaultsAndAreRewritten) {
  const char* broken[] = {
      "{\"settings\": {\"global_shortcut\": ",  // invalid JSON
      R"(["a", "b", "c", "d"])",                // the file itself an array of four strings
      R"({"settings": ["a", "b", "c", "d"]})",  // the record an array of four strings
      R"({"settings": {"global_shortcut": 5, "api_host": "h", "appearance": "dark"}})",
      R"({"settings": {"api_host": "h", "appearance": "dark"}})",
      R"({"settings": "Alt+K"})",
  };
  for (const char* text : broken) {
    SCOPED_TRACE(text);
    write_text(file, text);
    // A new collection for each text, so that a record kept in memory from the previous round
    // cannot answer for this file.
    shell::StoreCollection stores(dir.path());
    EXPECT_EQ(load_settings(stores), kDefaults);
    EXPECT_EQ(read_text(file), text) << "loading never writes";
    AppSettings changed = load_settings(stores);
    changed.appearance = "light";
    ASSERT_TRUE(save_settings(stores, changed));
    const json saved = json::parse(read_text(file));
    EXPECT_EQ(saved["settings"], settings_to_json(changed));
    // This collection has seen none of the changes made through the first one, so a match proves
    // that the file itself holds them.
    shell::StoreCollection reopened(dir.path());
    EXPECT_EQ(load_settings(reopened), changed);
  }
}

// A settings record nested a hundred thousand levels deep: defaults, no crash, and
// the exit leaves the file for the user to mend.
TEST_F(SettingsFile, DeeplyNestedFileGivesDefaultsAndIsLeftAlone) {
  // This is well-formed JSON. Even if its depth were accepted, the record would not decode,
  // because its single element is an array where the shortcut string belongs.
  const std::string text = "{\"settings\":" + std::string(100'000, '[') + std::string(100'000, ']') + "}";
  write_text(file, text);
  shell::StoreCollection stores(dir.path());
  EXPECT_EQ(load_settings(stores), kDefaults);
  stores.save_all();
  EXPECT_EQ(read_text(file), text);
}

TEST_F(SettingsFile, OtherTopLevelKeysSurviveASave) {
  write_text(file, R"({"window": {"x": 1}, "settings": {"global_shortcut": "Alt+K", "extra": true}})");
  shell::StoreCollection stores(dir.path());
  EXPECT_EQ(load_settings(stores), (AppSettings{"Alt+K", DEFAULT_API_HOST, "system"}));
  // The save replaces the whole record but not the file: "extra" disappears, the host and
  // appearance filled in on loading are written out, and "window" beside it stays as it was.
  ASSERT_TRUE(save_settings(stores, load_settings(stores)));
  const json saved = json::parse(read_text(file));
  EXPECT_EQ(saved["window"], json({{"x", 1}}));
  EXPECT_EQ(saved["settings"],
            json({{"api_host", DEFAULT_API_HOST}, {"appearance", "system"}, {"global_shortcut", "Alt+K"}}));
}

TEST_F(SettingsFile, UnresolvedDataFolder) {
  // The braces matter: with parentheses around std::filesystem::path() this line would declare a
  // function. The empty path stands for a folder that was not resolved; loading copes with it,
  // saving reports it.
  shell::StoreCollection stores{std::filesystem::path()};
  EXPECT_EQ(load_settings(stores), kDefaults);
  auto saved = save_settings(stores, kDefaults);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), "the application data directory could not be resolved");
}

// A save that cannot reach the disk reports the store's text and still keeps
// the new record for the rest of the run.
TEST_F(SettingsFile, AFailedSaveKeepsTheRecordInMemory) {
  // A regular file in place of the folder makes the write fail for every user, root included,
  // which removing permissions would not do.
  const auto blocked = dir.path() / "not-a-folder";
  write_text(blocked, "a file where the data folder should be");
  shell::StoreCollection stores(blocked);
  const AppSettings changed{"Alt+K", "https://x.example", "light"};
  auto saved = save_settings(stores, changed);
  ASSERT_FALSE(saved);
  EXPECT_NE(saved.error().find(blocked.string()), std::string::npos) << saved.error();
  // The blocked path holds no settings.json, so this record can only come from the collection's
  // memory.
  EXPECT_EQ(load_settings(stores), changed);
  EXPECT_EQ(read_text(blocked), "a file where the data folder should be");
}

TEST(SettingsJson, MembersInSortedOrder) {
  // The initialiser goes by member order (shortcut, host, appearance), whereas the output is
  // sorted by key, so "s" comes last.
  EXPECT_EQ(settings_to_json(AppSettings{"s", "h", "a"}).dump(),
            R"({"api_host":"h","appearance":"a","global_shortcut":"s"})");
}

}  // namespace
}  // namespace lexorin::settings
