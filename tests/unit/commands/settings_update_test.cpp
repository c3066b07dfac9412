// `update_settings` through the real dispatcher, with the real settings store
// in a private folder and a shortcut plugin that stands in for the X server.
#include "commands/settings_update.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "app/assembly.hpp"
#include "app/dispatcher.hpp"
#include "shell/accelerator.hpp"
#include "shell/app.hpp"
#include "shell/global_shortcut.hpp"
#include "shell/plugins.hpp"
#include "support/temp_dir.hpp"

namespace lexorin::commands {
namespace {

using settings::AppSettings;
using shell::Json;
using Calls = std::vector<std::string>;

// The harness registers this text by hand and the table expects it as the current shortcut before
// any change, so it has to equal the default that the settings themselves carry.
constexpr const char* kDefault = "CommandOrControl+Shift+E";

// Grabs as the real plugin answers them: an accelerator that does not parse is
// refused with the parser's text, and so is one that "another client" holds.
class FakeShortcutPlugin : public shell::GlobalShortcutPlugin {
 public:
  FakeShortcutPlugin() : GlobalShortcutPlugin(nullptr) {}

  // The attempt is logged before it is judged, so refused accelerators show up in `calls_` too.
  // Texts are kept as sent and not normalised: "Alt+J" and "Alt+KeyJ" would be two separate
  // entries here.
  std::expected<void, std::string> register_shortcut(const std::string& accelerator) override {
    std::lock_guard lock(mutex_);
    calls_.push_back("register " + accelerator);
    // Parsing comes before the lookup in `taken_`, so a text that does not parse gets the parser's
    // error even if it was also marked as taken.
    if (auto parsed = shell::parse_accelerator(accelerator); !parsed) return std::unexpected(parsed.error());
    if (taken_.contains(accelerator)) return std::unexpected(taken_.at(accelerator));
    held_.insert(accelerator);
    return {};
  }
  // Giving up an accelerator that is not held is an error, as the test of a second refusal needs:
  // there the old shortcut is already gone when the next change begins.
  std::expected<void, std::string> unregister_shortcut(const std::string& accelerator) override {
    std::lock_guard lock(mutex_);
    calls_.push_back("unregister " + accelerator);
    if (held_.erase(accelerator) == 0) return std::unexpected("'" + accelerator + "' is not registered");
    return {};
  }

  // Affects later registrations only. An accelerator already in `held_` stays held until it is
  // unregistered, and after that it cannot be taken back.
  void take_elsewhere(const std::string& accelerator, std::string error) {
    std::lock_guard lock(mutex_);
    taken_[accelerator] = std::move(error);
  }
  // Puts the accelerator in force without a log entry, so that `calls()` lists only what a command
  // did and not the set-up.
  void hold(const std::string& accelerator) {
    std::lock_guard lock(mutex_);
    held_.insert(accelerator);
  }
  // Returns a copy made under the lock, so a test can compare it while another thread may still be
  // adding calls.
  Calls calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  std::set<std::string> held() {
    std::lock_guard lock(mutex_);
    return held_;
  }

 private:
  // Guards the three containers below. Commands are answered through a future, so the plugin must
  // not count on being called from the test's own thread.
  std::mutex mutex_;
  Calls calls_;
  std::set<std::string> held_;
  std::map<std::string, std::string> taken_;
};

// One application without a display: the states of start-up, the fake plugin
// and the store plugin reading and writing the private folder.
class Harness {
 public:
  // The environment is set before the store plugin starts, because the store finds its folder
  // through it. These variables belong to the whole process, so two harnesses alive at once would
  // share the folder of the later one.
  Harness() {
    unsetenv("DISPLAY");
    setenv("XDG_DATA_HOME", dir_.path().c_str(), 1);
    shortcuts_ = std::make_shared<FakeShortcutPlugin>();
    store_plugin_ = std::make_shared<shell::StorePlugin>();
    builder_.plugin(shortcuts_).plugin(store_plugin_);
    // A fatal gtest assertion returns from a void function and cannot be used in a constructor, so
    // a failed set-up ends the process instead.
    if (!app::manage_states(builder_)) std::abort();
    // The package identifier is empty here, so the store's folder is the private one itself.
    store_plugin_->start(builder_.handle());
    // Start-up would have registered the default shortcut. Without this the first `unregister`
    // would fail, and rows that never touch the shortcut would find nothing held at the end.
    shortcuts_->hold(kDefault);
  }

  std::filesystem::path file() const { return dir_.path() / "settings.json"; }

  // Dispatches one page call and waits for its answer.
  std::future<shell::CommandResult> send(Json args) {
    // The promise is shared because the resolver may run after `send` has returned, and because a
    // promise can't be copied while a callable stored in a function wrapper may have to be.
    auto answer = std::make_shared<std::promise<shell::CommandResult>>();
    auto future = answer->get_future();
    shell::InvokeRequest request{
        "update_settings", std::move(args), "settings",
        shell::Resolver([answer](shell::CommandResult r) { answer->set_value(std::move(r)); })};
    // A false result means that the name is not in the command table. Nobody would then fill the
    // future, so the process stops here rather than handing it out.
    if (!app::dispatch_command(builder_.handle(), std::move(request))) std::abort();
    return future;
  }
  // Waits without a time limit, so a command that keeps its resolver and never answers hangs the
  // test.
  shell::CommandResult call(Json args) { return send(std::move(args)).get(); }

  // The stored record as the file holds it; none when there is no file.
  std::optional<Json> stored() const {
    // Three outcomes stay apart: no file gives an empty optional, a file without a readable
    // "settings" member gives a JSON null, and otherwise the member itself comes back. A refused
    // change must give the first.
    if (!std::filesystem::exists(file())) return std::nullopt;
    // With exceptions turned off a malformed file parses to a discarded value, which is not an
    // object and therefore ends up as the JSON null below.
    const Json whole = Json::parse(testing::read_text(file()), nullptr, false);
    if (!whole.is_object() || !whole.contains("settings")) return Json();
    return whole["settings"];
  }

  std::string current() { return builder_.handle().state<CurrentShortcut>().get(); }
  FakeShortcutPlugin& shortcuts() { return *shortcuts_; }
  const shell::AppHandle& app() const { return builder_.handle(); }

 private:
  // Declared first and so destroyed last: the builder and the plugins that use the folder are gone
  // before it is.
  testing::TempDir dir_;
  shell::Builder builder_;
  std::shared_ptr<FakeShortcutPlugin> shortcuts_;
  std::shared_ptr<shell::StorePlugin> store_plugin_;
};

// Holds exactly the three stored fields. Comparing with it therefore also fails when the file has
// an additional member inside "settings", not just when a value differs.
Json record(const std::string& shortcut, const std::string& host, const std::string& appearance) {
  return Json{{"api_host", host}, {"appearance", appearance}, {"global_shortcut", shortcut}};
}

const std::string kHost = settings::DEFAULT_API_HOST;

// Each row is one change on a fresh application, checked in five ways: the answer, the file, the
// plugin's calls in order, the current shortcut and the accelerator really held. A refused value
// must leave the file unwritten, even where the shortcut plugin was already called.
TEST(UpdateSettings, Table) {
  struct Case {
    // Passed to the command as the page would send it, except for an extra "taken" member, which
    // is a mark for the loop below and is removed before the call.
    Json args;
    std::optional<std::string> error;  // none: the answer is null
    std::optional<Json> stored;        // none: no file was written
    Calls calls;                       // of the shortcut plugin
    // Rows that leave the shortcut alone, or fail to change it, can omit this and expect the
    // default still to be current.
    std::string current = kDefault;
  };
  const std::string refused = R"(the combination "Control+Alt+K" is grabbed by another client)";
  const Case cases[] = {
      // keys
      {{{"key", "API_HOST"}, {"value", "https://x.example"}},
       "Unknown setting key: 'API_HOST'",
       std::nullopt,
       {}},
      {{{"key", "theme"}, {"value", "dark"}}, "Unknown setting key: 'theme'", std::nullopt, {}},
      {{{"key", ""}, {"value", "dark"}}, "Unknown setting key: ''", std::nullopt, {}},
      // api_host
      {{{"key", "api_host"}, {"value", 8787}}, "api_host must be a string", std::nullopt, {}},
      {{{"key", "api_host"}, {"value", nullptr}}, "api_host must be a string", std::nullopt, {}},
      {{{"key", "api_host"}, {"value", "///"}}, "api_host cannot be empty", std::nullopt, {}},
      {{{"key", "api_host"}, {"value", "   "}}, "api_host cannot be empty", std::nullopt, {}},
      {{{"key", "api_host"}, {"value", " / "}}, "api_host cannot be empty", std::nullopt, {}},
      {{{"key", "api_host"}, {"value", ""}}, "api_host cannot be empty", std::nullopt, {}},
      {{{"key", "api_host"}, {"value", "\u3000\u00a0/"}}, "api_host cannot be empty", std::nullopt, {}},
      {{{"key", "api_host"}, {"value", "  https://h.example//  "}},
       std::nullopt,
       record(kDefault, "https://h.example", "system"),
       {}},
      // Trimming runs before the slashes go: only the last one is removed.
      {{{"key", "api_host"}, {"value", "https://h.example/ /"}},
       std::nullopt,
       record(kDefault, "https://h.example/ ", "system"),
       {}},
      {{{"key", "api_host"}, {"value", "\u2003\thttps://h.example/\u00a0\u3000\n"}},
       std::nullopt,
       record(kDefault, "https://h.example", "system"),
       {}},
      // A zero-width space is not White_Space; no URL check either.
      {{{"key", "api_host"}, {"value", "\u200bnot a url"}},
       std::nullopt,
       record(kDefault, "\u200bnot a url", "system"),
       {}},
      // appearance
      {{{"key", "appearance"}, {"value", nullptr}}, "appearance must be a string", std::nullopt, {}},
      {{{"key", "appearance"}, {"value", Json::array({"dark"})}},
       "appearance must be a string",
       std::nullopt,
       {}},
      {{{"key", "appearance"}, {"value", "Dark"}}, "Invalid appearance value: 'Dark'", std::nullopt, {}},
      {{{"key", "appearance"}, {"value", " dark"}}, "Invalid appearance value: ' dark'", std::nullopt, {}},
      {{{"key", "appearance"}, {"value", "sepia"}}, "Invalid appearance value: 'sepia'", std::nullopt, {}},
      {{{"key", "appearance"}, {"value", "dark"}}, std::nullopt, record(kDefault, kHost, "dark"), {}},
      {{{"key", "appearance"}, {"value", "light"}}, std::nullopt, record(kDefault, kHost, "light"), {}},
      {{{"key", "appearance"}, {"value", "system"}}, std::nullopt, record(kDefault, kHost, "system"), {}},
      // global_shortcut
      {{{"key", "global_shortcut"}, {"value", 5}}, "global_shortcut must be a string", std::nullopt, {}},
      {{{"key", "global_shortcut"}, {"value", Json::object()}},
       "global_shortcut must be a string",
       std::nullopt,
       {}},
      {{{"key", "global_shortcut"}, {"value", "Control+Alt+K"}},
       std::nullopt,
       record("Control+Alt+K", kHost, "system"),
       {"unregister CommandOrControl+Shift+E", "register Control+Alt+K"},
       "Control+Alt+K"},
      {{{"key", "global_shortcut"}, {"value", kDefault}},
       std::nullopt,
       record(kDefault, kHost, "system"),
       {"unregister CommandOrControl+Shift+E", "register CommandOrControl+Shift+E"}},
      {{{"key", "global_shortcut"}, {"value", ""}},
       "Failed to register '': " + shell::parse_accelerator("").error() +
           ". Reverted to 'CommandOrControl+Shift+E'.",
       std::nullopt,
       {"unregister CommandOrControl+Shift+E", "register ", "register CommandOrControl+Shift+E"}},
      // Used as sent: not trimmed.
      {{{"key", "global_shortcut"}, {"value", " Alt+KeyK "}},
       std::nullopt,
       record(" Alt+KeyK ", kHost, "system"),
       {"unregister CommandOrControl+Shift+E", "register  Alt+KeyK "},
       " Alt+KeyK "},
      {{{"key", "global_shortcut"}, {"value", "Alt+"}},
       "Failed to register 'Alt+': " + shell::parse_accelerator("Alt+").error() +
           ". Reverted to 'CommandOrControl+Shift+E'.",
       std::nullopt,
       {"unregister CommandOrControl+Shift+E", "register Alt+", "register CommandOrControl+Shift+E"}},
      {{{"key", "global_shortcut"}, {"value", "Control+Alt+K"}, {"taken", true}},
       "Failed to register 'Control+Alt+K': " + refused + ". Reverted to 'CommandOrControl+Shift+E'.",
       std::nullopt,
       {"unregister CommandOrControl+Shift+E", "register Control+Alt+K",
        "register CommandOrControl+Shift+E"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.dump());
    // A new harness for each row gives a new folder and a new log, so that no row can see a file
    // or a shortcut left by the one before.
    Harness h;
    Json args = c.args;
    // Marks the accelerator as held by another client before the call. It parses, so the refusal
    // comes from `taken_` and carries the text in `refused`.
    if (args.contains("taken")) {
      h.shortcuts().take_elsewhere("Control+Alt+K", refused);
      args.erase("taken");
    }
    const auto answer = h.call(args);
    if (c.error) {
      ASSERT_FALSE(answer);
      EXPECT_EQ(answer.error(), *c.error);
    } else {
      ASSERT_TRUE(answer) << answer.error();
      EXPECT_TRUE(answer->is_null());
    }
    // For refused rows this compares two empty optionals: it is not enough that the defaults are
    // unchanged, there must be no file at all.
    EXPECT_EQ(h.stored(), c.stored);
    // The order counts. The old shortcut is released first, then the new one is tried, and only a
    // refusal adds a third call that takes the old one back. For "Alt+" that gives unregister
    // default, register "Alt+", register default; for "Control+Alt+K" when it is free, just the
    // first two.
    EXPECT_EQ(h.shortcuts().calls(), c.calls);
    EXPECT_EQ(h.current(), c.current);
    // Whatever happened, the accelerator in force is the current one.
    EXPECT_EQ(h.shortcuts().held(), std::set<std::string>{c.current});
  }
}

// Argument names are matched by exact case, so "Key" counts as a missing "key". The error names
// the argument at fault, and neither the file nor the shortcut plugin is touched.
TEST(UpdateSettings, MissingOrMistypedArgumentsAreRefusedBeforeTheBody) {
  const std::pair<Json, std::string> cases[] = {
      {Json{{"value", "dark"}},
       "invalid args `key` for command `update_settings`: command update_settings missing required key key"},
      {Json{{"key", "appearance"}},
       "invalid args `value` for command `update_settings`: command update_settings missing required key "
       "value"},
      {Json{{"key", 5}, {"value", "dark"}},
       "invalid args `key` for command `update_settings`: invalid type: expected a string"},
      {Json{{"Key", "appearance"}, {"value", "dark"}},
       "invalid args `key` for command `update_settings`: command update_settings missing required key key"},
  };
  for (const auto& [args, error] : cases) {
    Harness h;
    const auto answer = h.call(args);
    ASSERT_FALSE(answer) << args.dump();
    EXPECT_EQ(answer.error(), error);
    EXPECT_EQ(h.stored(), std::nullopt);
    EXPECT_TRUE(h.shortcuts().calls().empty());
  }
}

// A change loads the whole record, replaces one field and saves it all. "sepia" would be refused
// as a new value, yet the stored record still reads: the old host and "Alt+J" survive the first
// change, so loading does not check the appearance against the allowed names.
TEST(UpdateSettings, EachChangeKeepsTheOtherFieldsAndDropsForeignMembers) {
  Harness h;
  testing::write_text(h.file(),
                      R"({"settings": {"global_shortcut": "Alt+J", "api_host": "https://old.example",
                                    "appearance": "sepia", "extra": 1}, "other": true})");
  // The store reads its file at the first opening, which is the first call here.
  ASSERT_TRUE(h.call({{"key", "appearance"}, {"value", "light"}}));
  // The "extra" member is gone, because only the three known fields are written back.
  EXPECT_EQ(h.stored(), record("Alt+J", "https://old.example", "light"));
  ASSERT_TRUE(h.call({{"key", "api_host"}, {"value", "https://new.example/"}}));
  EXPECT_EQ(h.stored(), record("Alt+J", "https://new.example", "light"));
  // The same value again is saved again.
  ASSERT_TRUE(h.call({{"key", "appearance"}, {"value", "light"}}));
  EXPECT_EQ(h.stored(), record("Alt+J", "https://new.example", "light"));
  // Only the "settings" entry of the store is replaced. Its neighbour "other" belongs to the same
  // file and has to survive each save.
  const Json whole = Json::parse(testing::read_text(h.file()));
  EXPECT_EQ(whole["other"], true);
}

// The stored record has no "global_shortcut", and one missing field makes the whole record
// unreadable. Its host and its "dark" are dropped as well, so the saved result is the default host
// and "system" with the new shortcut.
TEST(UpdateSettings, AStoredShapeThatDoesNotReadIsReplacedByDefaultsPlusTheChange) {
  Harness h;
  testing::write_text(h.file(),
                      R"({"settings": {"api_host": "https://kept-not.example", "appearance": "dark"}})");
  ASSERT_TRUE(h.call({{"key", "global_shortcut"}, {"value", "Alt+Shift+KeyJ"}}));
  EXPECT_EQ(h.stored(), record("Alt+Shift+KeyJ", kHost, "system"));
}

TEST(UpdateSettings, AFailedSaveIsReportedWhileTheNewShortcutStaysInForce) {
  Harness h;
  // A folder where the file should be: the store opens empty and cannot write.
  std::filesystem::create_directory(h.file());
  // The shortcut is registered and made current before the save is tried, and a failing save does
  // not undo that. The page gets an error although the new accelerator already works.
  const auto answer = h.call({{"key", "global_shortcut"}, {"value", "Control+Alt+K"}});
  ASSERT_FALSE(answer);
  EXPECT_EQ(h.current(), "Control+Alt+K");
  EXPECT_EQ(h.shortcuts().held(), std::set<std::string>{"Control+Alt+K"});
  // Later loads in this run see the change that the disk did not take.
  const AppSettings kept = settings::load_settings(h.app());
  EXPECT_EQ(kept.global_shortcut, "Control+Alt+K");
  // The store's own text, passed on unchanged.
  const auto direct = settings::save_settings(h.app(), kept);
  ASSERT_FALSE(direct);
  EXPECT_EQ(answer.error(), direct.error());

  // A change that involves no shortcut fails with the same text, so the command adds no prefix of
  // its own for either key.
  const auto theme = h.call({{"key", "appearance"}, {"value", "dark"}});
  ASSERT_FALSE(theme);
  EXPECT_EQ(theme.error(), direct.error());
}

TEST(UpdateSettings, ASecondRefusalLeavesNoShortcutAndTheOldOneCurrent) {
  Harness h;
  // Both accelerators are now refused, but the default is still held from the set-up. So
  // `unregister` succeeds, the new one is refused, and taking the default back is refused as well.
  h.shortcuts().take_elsewhere("Control+Alt+K", "held elsewhere");
  // The old shortcut cannot be taken back either: another client grabbed it meanwhile.
  h.shortcuts().take_elsewhere(kDefault, "held elsewhere too");
  const auto answer = h.call({{"key", "global_shortcut"}, {"value", "Control+Alt+K"}});
  ASSERT_FALSE(answer);
  // Only the first refusal is reported; "held elsewhere too" from the attempt to go back does not
  // appear in the answer.
  EXPECT_EQ(answer.error(), "Failed to register 'Control+Alt+K': held elsewhere. Reverted to '" +
                                std::string(kDefault) + "'.");
  // The current shortcut and the held one part here: the text stays at the default while nothing
  // is grabbed.
  EXPECT_EQ(h.current(), kDefault);
  EXPECT_TRUE(h.shortcuts().held().empty());
  // The next change starts from the current text; the failed unregister does not stop it.
  ASSERT_TRUE(h.call({{"key", "global_shortcut"}, {"value", "Alt+KeyJ"}}));
  EXPECT_EQ(h.shortcuts().held(), std::set<std::string>{"Alt+KeyJ"});
}

// Every change is a load, an edit and a save of the whole record. If two of them overlapped, the
// later save would write back the old value of the other's field, so they have to run one after
// the other.
TEST(UpdateSettings, ChangesSentAtOnceAllReachTheFile) {
  Harness h;
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    const std::string host = "https://h" + std::to_string(round) + ".example";
    // Appearance and shortcut alternate and the host carries the round number, so every field
    // differs from the round before and a lost change shows. Round 4 sends h4, "light" and
    // "Control+Alt+KeyK"; round 5 sends h5, "dark" and "Alt+KeyJ".
    const std::string appearance = round % 2 ? "dark" : "light";
    const std::string shortcut = round % 2 ? "Alt+KeyJ" : "Control+Alt+KeyK";
    auto a = h.send({{"key", "api_host"}, {"value", host}});
    auto b = h.send({{"key", "appearance"}, {"value", appearance}});
    auto c = h.send({{"key", "global_shortcut"}, {"value", shortcut}});
    // All three requests are already sent before the first wait, which is what lets them compete.
    // The file is read only after the last answer.
    ASSERT_TRUE(a.get());
    ASSERT_TRUE(b.get());
    ASSERT_TRUE(c.get());
    ASSERT_EQ(h.stored(), record(shortcut, host, appearance));
  }
}

// The event follows a saved change only; its payload is the appearance text.
TEST(ApplySettingChange, AppearanceIsAnnouncedAfterTheSave) {
  struct Case {
    std::string value;
    bool save_fails;
    std::optional<std::string> error;
    Calls steps;
  };
  // The last row expects no steps at all: the value is checked before anything is loaded. The row
  // with "disk full" stops after the save, so no window hears of an appearance that was not
  // stored.
  const Case cases[] = {
      {"light", false, std::nullopt, {"load", "save light", "emit \"light\""}},
      {"dark", false, std::nullopt, {"load", "save dark", "emit \"dark\""}},
      {"dark", true, "disk full", {"load", "save dark"}},
      {"Light", false, "Invalid appearance value: 'Light'", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    Calls steps;
    CurrentShortcut current;
    // The body is called directly with recording functions instead of through the dispatcher. They
    // capture `steps` and the row by reference, so `deps` must not outlive this turn of the loop.
    const SettingsChangeDeps deps{
        .load = [&] { return steps.push_back("load"), AppSettings::default_settings(); },
        .save = [&](const AppSettings& s) -> SettingsChangeDeps::Outcome {
          // Recorded before the failure is returned, so a failed save still leaves its step in the
          // list.
          steps.push_back("save " + s.appearance);
          if (c.save_fails) return std::unexpected(std::string("disk full"));
          return {};
        },
        .register_shortcut = [&](const std::string&) { return SettingsChangeDeps::Outcome{}; },
        .unregister_shortcut = [&](const std::string&) { return SettingsChangeDeps::Outcome{}; },
        .emit_appearance =
            [&](const Json& payload) {
              // `dump()` writes a JSON string with its quotes, so the expected `emit "light"` also
              // proves that the payload is a bare string and not an object around it.
              steps.push_back("emit " + payload.dump());
              return SettingsChangeDeps::Outcome{};
            },
        .current = &current,
    };
    const auto answer = apply_setting_change(deps, "appearance", Json(c.value));
    if (c.error) {
      ASSERT_FALSE(answer);
      EXPECT_EQ(answer.error(), *c.error);
    } else {
      EXPECT_TRUE(answer && answer->is_null());
    }
    EXPECT_EQ(steps, c.steps);
  }
}

TEST(CleanApiHost, TrimsWhiteSpaceThenTrailingSlashes) {
  const std::pair<std::string, std::string> cases[] = {
      {"https://h.example", "https://h.example"},
      {" https://h.example// ", "https://h.example"},
      {"https://h.example/ /", "https://h.example/ "},
      {"\u0085https://h.example\u2028", "https://h.example"},
      {"\u180ehttps://h.example", "\u180ehttps://h.example"},  // not White_Space since Unicode 6.3
      {"https://h.example/path/", "https://h.example/path"},
      {"\xff/ ", "\xff"},  // bytes that are not UTF-8 stay
      {" \xe3\x80", "\xe3\x80"},
      {"", ""},
  };
  // The input is raw bytes, so broken UTF-8 must neither be cut nor stop the trimming. "\xff/ "
  // loses the space and the slash and keeps its byte; "\xe3\x80" is the beginning of an
  // ideographic space, but incomplete it does not count as one.
  for (const auto& [in, out] : cases) EXPECT_EQ(clean_api_host(in), out) << in;
}

}  // namespace
}  // namespace lexorin::commands
