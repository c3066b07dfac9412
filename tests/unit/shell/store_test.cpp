#include "shell/store.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <thread>

#include "shell/json_nesting.hpp"
#include "support/temp_dir.hpp"

namespace lexorin::shell {
namespace {

using lexorin::testing::file_names;
using lexorin::testing::read_text;
using lexorin::testing::TempDir;
using lexorin::testing::write_text;
namespace fs = std::filesystem;

TEST(Store, OpensEmptyOnAnythingButAnObject) {
  TempDir dir;
  const std::pair<std::string, std::string> cases[] = {
      {"invalid", "{\"settings\": "},
      {"array", R"(["a", "b", "c", "d"])"},
      {"string", R"("text")"},
      {"number", "5"},
      {"null", "null"},
      {"empty", ""},
      {"binary", std::string("\xff\xfe\x00{", 4)},
  };
  for (const auto& [name, text] : cases) {
    write_text(dir.path() / name, text);
    Store store(dir.path() / name);
    EXPECT_EQ(store.snapshot(), nlohmann::json::object()) << name;
    // Reading never writes: the file is untouched until a save.
    EXPECT_EQ(read_text(dir.path() / name), text) << name;
  }
  Store missing(dir.path() / "missing.json");
  EXPECT_EQ(missing.snapshot(), nlohmann::json::object());
  EXPECT_FALSE(fs::exists(dir.path() / "missing.json"));
  Store folder(dir.path());  // a directory cannot be read as a file
  EXPECT_EQ(folder.snapshot(), nlohmann::json::object());
}

TEST(Store, SavesPrettyWithTwoSpacesAndKeepsOtherKeys) {
  TempDir dir;
  write_text(dir.path() / "s.json", R"({"zeta": [1, 2], "alpha": {"b": true}})");
  Store store(dir.path() / "s.json");
  EXPECT_EQ(store.get("zeta"), nlohmann::json({1, 2}));
  store.set("middle", "x");
  ASSERT_TRUE(store.save());
  EXPECT_EQ(
      read_text(dir.path() / "s.json"),
      "{\n  \"alpha\": {\n    \"b\": true\n  },\n  \"middle\": \"x\",\n  \"zeta\": [\n    1,\n    2\n  ]\n}");
  EXPECT_EQ(file_names(dir.path()), std::vector<std::string>{"s.json"});
}

TEST(Store, SaveCreatesTheFolderAndAnEmptyObject) {
  TempDir dir;
  Store store(dir.path() / "nested" / "data" / "s.json");
  ASSERT_TRUE(store.save());
  EXPECT_EQ(read_text(dir.path() / "nested" / "data" / "s.json"), "{}");
}

TEST(Store, QueriesAndChanges) {
  TempDir dir;
  Store store(dir.path() / "s.json");
  store.set("a", 1);
  store.set("b", nullptr);
  EXPECT_TRUE(store.has("b"));
  EXPECT_EQ(store.get("b"), nlohmann::json(nullptr));
  EXPECT_EQ(store.get("c"), std::nullopt);
  EXPECT_TRUE(store.erase("a"));
  EXPECT_FALSE(store.erase("a"));
  store.clear();
  EXPECT_EQ(store.snapshot(), nlohmann::json::object());
  write_text(dir.path() / "s.json", R"({"from": "disk"})");
  store.reload();
  EXPECT_EQ(store.get("from"), nlohmann::json("disk"));
}

// A save that dies before its rename (here: the file-size limit cuts the
// write short, as a full disk would) leaves the old file whole.
TEST(Store, InterruptedSaveLeavesTheOldFileIntact) {
  TempDir dir;
  const fs::path file = dir.path() / "settings.json";
  const std::string old = R"({"settings": {"global_shortcut": "Alt+Space"}})";
  write_text(file, old);
  Store store(file);
  store.set("big", std::string(64 * 1024, 'x'));

  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  auto result = store.save();
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
  std::signal(SIGXFSZ, previous);

  ASSERT_FALSE(result);
  EXPECT_NE(result.error().find(file.string()), std::string::npos) << result.error();
  EXPECT_EQ(read_text(file), old);
  EXPECT_EQ(file_names(dir.path()), std::vector<std::string>{"settings.json"}) << "no temporary file is left";
  // The value stays in memory, and the next save writes it.
  ASSERT_TRUE(store.save());
  EXPECT_EQ(nlohmann::json::parse(read_text(file))["big"].get<std::string>().size(), 64u * 1024);
}

// A temporary file left by a save killed before its rename is never read, and
// opening the store removes it; other files that merely look alike stay.
TEST(Store, LeftoverTemporaryFilesAreRemovedOnOpen) {
  TempDir dir;
  const fs::path file = dir.path() / "settings.json";
  write_text(file, R"({"kept": 1})");
  for (const char* leftover :
       {"settings.json.tmp-Ab12Cd", "settings.json.tmp-000000", "settings.json.tmp-zZzZzZ"})
    write_text(dir.path() / leftover, R"({"half": )");
  const std::vector<std::string> alike = {
      "other.json.tmp-Ab12Cd",      // another store's
      "settings.json.tmp-Ab12C",    // five characters
      "settings.json.tmp-Ab12Cde",  // seven
      "settings.json.tmp-Ab_2Cd",   // not mkstemp's alphabet
      "settings.json.tmp-Ab12Cd.bak", "xsettings.json.tmp-Ab12Cd",
  };
  for (const auto& name : alike) write_text(dir.path() / name, "user's");
  fs::create_directory(dir.path() / "settings.json.tmp-Folder");
  fs::create_symlink(file, dir.path() / "settings.json.tmp-Link00");

  Store store(file);
  EXPECT_EQ(store.snapshot(), nlohmann::json({{"kept", 1}}));
  std::vector<std::string> expected = alike;
  expected.insert(expected.end(), {"settings.json", "settings.json.tmp-Folder", "settings.json.tmp-Link00"});
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(file_names(dir.path()), expected);
  for (const auto& name : alike) EXPECT_EQ(read_text(dir.path() / name), "user's") << name;
  ASSERT_TRUE(store.save());
  EXPECT_EQ(read_text(file), "{\n  \"kept\": 1\n}");
}

std::string nested(const std::string& open, const std::string& close, std::size_t depth) {
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += open;
  for (std::size_t i = 0; i < depth; ++i) text += close;
  return text;
}

// A file nested past the limit for JSON from outside reads as unreadable: the store
// opens empty, and neither a read nor the exit touches the file. Used to overflow
// the stack when the value was copied, or to freeze the exit in the serializer.
TEST(Store, NestingPastTheLimitIsUnreadable) {
  TempDir dir;
  const std::pair<std::string, std::string> refused[] = {
      {"settings_arrays", "{\"settings\":" + nested("[", "]", 100'000) + "}"},
      {"other_member",
       "{\"settings\": {\"global_shortcut\": \"Alt+K\"}, \"x\": " + nested("{\"a\":", "}", 200'000) + "}"},
      {"one_past", "{\"k\": " + nested("[", "]", kMaxJsonNesting) + "}"},
  };
  for (const auto& [name, text] : refused) {
    write_text(dir.path() / name, text);
    StoreCollection stores(dir.path());
    auto store = *stores.open(name);
    EXPECT_EQ(store->snapshot(), nlohmann::json::object()) << name;
    EXPECT_TRUE(store->holds_only_unread_file()) << name;
    stores.save_all();
    EXPECT_EQ(read_text(dir.path() / name), text) << name << ": the file is left as it is";
  }
  // At the limit itself the file is read.
  write_text(dir.path() / "at_limit", "{\"k\": " + nested("[", "]", kMaxJsonNesting - 1) + "}");
  Store at_limit(dir.path() / "at_limit");
  EXPECT_TRUE(at_limit.has("k"));
}

// The exit writes a store only when its map differs from the file as last read
// or written, so edits made to the file by hand meanwhile survive it.
TEST(StoreCollection, SaveAllWritesOnlyChangedStores) {
  const std::string on_disk = R"({"a": 1, "b": [true]})";
  const std::string hand_edit = R"({"a": 2, "edited": "by hand"})";
  struct Case {
    const char* name;
    std::function<void(Store&)> act;
    bool written;
  };
  const Case cases[] = {
      {"untouched", [](Store&) {}, false},
      {"same value set", [](Store& s) { s.set("a", 1); }, false},
      {"absent key erased", [](Store& s) { s.erase("zz"); }, false},
      {"read only",
       [](Store& s) {
         (void)s.get("a");
         (void)s.snapshot();
       },
       false},
      {"saved, then untouched", [](Store& s) { ASSERT_TRUE(s.save()); }, false},
      {"reloaded after a change",
       [](Store& s) {
         s.set("a", 5);
         s.reload();
       },
       false},
      {"value changed", [](Store& s) { s.set("a", 3); }, true},
      {"key added", [](Store& s) { s.set("c", nullptr); }, true},
      {"key erased", [](Store& s) { s.erase("b"); }, true},
      {"cleared", [](Store& s) { s.clear(); }, true},
      {"changed after a save",
       [](Store& s) {
         ASSERT_TRUE(s.save());
         s.set("a", 4);
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path file = dir.path() / "settings.json";
    write_text(file, on_disk);
    StoreCollection stores(dir.path());
    auto store = *stores.open("settings.json");
    c.act(*store);
    write_text(file, hand_edit);
    stores.save_all();
    if (c.written)
      EXPECT_EQ(nlohmann::json::parse(read_text(file)), store->snapshot());
    else
      EXPECT_EQ(read_text(file), hand_edit);
  }
}

// An explicit save writes even an unchanged map; a missing file counts as a
// change, so the first exit creates it.
TEST(StoreCollection, ExplicitSaveAndMissingFileStillWrite) {
  TempDir dir;
  write_text(dir.path() / "s.json", R"({"a": 1})");
  StoreCollection stores(dir.path());
  auto store = *stores.open("s.json");
  write_text(dir.path() / "s.json", "hand edit");
  ASSERT_TRUE(store->save());
  EXPECT_EQ(read_text(dir.path() / "s.json"), "{\n  \"a\": 1\n}");

  ASSERT_TRUE(stores.open("missing.json"));
  stores.save_all();
  EXPECT_EQ(read_text(dir.path() / "missing.json"), "{}");
  fs::remove(dir.path() / "missing.json");
  stores.save_all();
  EXPECT_FALSE(fs::exists(dir.path() / "missing.json")) << "written once, then unchanged";
}

TEST(Store, ConcurrentSetsAndSavesLeaveAValidFile) {
  TempDir dir;
  Store store(dir.path() / "s.json");
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 20; ++i) {
        store.set("k" + std::to_string(t), i);
        ASSERT_TRUE(store.save());
      }
    });
  for (auto& t : threads) t.join();
  ASSERT_TRUE(store.save());
  const auto saved = nlohmann::json::parse(read_text(dir.path() / "s.json"));
  for (int t = 0; t < 4; ++t) EXPECT_EQ(saved["k" + std::to_string(t)], 19);
  EXPECT_EQ(file_names(dir.path()), std::vector<std::string>{"s.json"});
}

TEST(StoreCollection, SameNameSameStoreAndPlainNamesOnly) {
  TempDir dir;
  StoreCollection stores(dir.path());
  auto a = stores.open("settings.json");
  auto b = stores.open("settings.json");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->get(), b->get());
  for (const char* bad : {"", ".", "..", "../x.json", "a/b.json", "/etc/passwd"})
    EXPECT_FALSE(stores.open(bad)) << bad;
}

TEST(StoreCollection, SaveAllWritesEveryOpenStore) {
  TempDir dir;
  StoreCollection stores(dir.path());
  (*stores.open("one.json"))->set("x", 1);
  ASSERT_TRUE(stores.open("two.json"));
  stores.save_all();
  EXPECT_EQ(read_text(dir.path() / "one.json"), "{\n  \"x\": 1\n}");
  EXPECT_EQ(read_text(dir.path() / "two.json"), "{}");
}

// A file that could not be read is not replaced at the exit by a map that
// nothing has changed: its content is the user's, not ours to drop.
TEST(StoreCollection, SaveAllLeavesAnUnreadFileThatNothingChanged) {
  TempDir dir;
  const std::string broken = "{\"settings\": {\"global_shortcut\": \"Alt+K\",}}";
  write_text(dir.path() / "broken.json", broken);
  write_text(dir.path() / "changed.json", broken);
  write_text(dir.path() / "saved.json", broken);
  StoreCollection stores(dir.path());
  ASSERT_TRUE(stores.open("broken.json"));
  ASSERT_TRUE(stores.open("missing.json"));
  (*stores.open("changed.json"))->set("x", 1);
  auto saved = *stores.open("saved.json");
  ASSERT_TRUE(saved->save());  // an explicit save replaces it; later exits write as usual
  saved->set("y", 2);
  stores.save_all();
  EXPECT_EQ(read_text(dir.path() / "broken.json"), broken);
  EXPECT_EQ(read_text(dir.path() / "missing.json"), "{}");
  EXPECT_EQ(read_text(dir.path() / "changed.json"), "{\n  \"x\": 1\n}");
  EXPECT_EQ(read_text(dir.path() / "saved.json"), "{\n  \"y\": 2\n}");
}

TEST(StoreCollection, UnresolvedDataFolderIsAnError) {
  StoreCollection stores{fs::path()};
  auto opened = stores.open("settings.json");
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error(), "the application data directory could not be resolved");
}

TEST(AppDataDir, FollowsXdgThenHome) {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  const std::string xdg_saved = xdg ? xdg : "", home_saved = home ? home : "";

  setenv("XDG_DATA_HOME", "/data", 1);
  setenv("HOME", "/home/u", 1);
  EXPECT_EQ(app_data_dir("app.lexorin.main"), fs::path("/data/app.lexorin.main"));
  setenv("XDG_DATA_HOME", "relative", 1);  // not absolute: ignored
  EXPECT_EQ(app_data_dir("app.lexorin.main"), fs::path("/home/u/.local/share/app.lexorin.main"));
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(app_data_dir("app.lexorin.main"), fs::path("/home/u/.local/share/app.lexorin.main"));
  unsetenv("HOME");
  EXPECT_EQ(app_data_dir("app.lexorin.main"), fs::path());

  if (xdg) setenv("XDG_DATA_HOME", xdg_saved.c_str(), 1);
  if (home) setenv("HOME", home_saved.c_str(), 1);
}

}  // namespace
}  // namespace lexorin::shell
