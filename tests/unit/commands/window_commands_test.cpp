// The panel's window commands through the real dispatcher, in a process
// without a display: arguments are decoded before the body runs, and the
// bodies' answers reach the page unchanged.
#include "commands/window_commands.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <set>

#include "app/dispatcher.hpp"
#include "commands/states.hpp"
#include "platform/fake/fake_bridge.hpp"
#include "shell/app.hpp"

namespace lexorin::app {
namespace {

// Manages just the two states that these tests read back. gtest builds a new fixture for every
// test, so each one starts with fresh states and no flag or identifier carries over.
class WindowCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("DISPLAY");
    // States are found by their type through the handle, so both must be managed before the first
    // command or `state<...>()` lookup.
    builder.manage(std::make_shared<commands::KeepWindow>());
    builder.manage(std::make_shared<commands::PreviousAppBundleId>());
  }

  // Dispatches one page call and waits for its answer; none when the name is not a command.
  std::optional<CommandResult> invoke(const std::string& name, Json args) {
    // Shared between this function and the resolver, which may be copied and may answer from
    // elsewhere.
    auto answer = std::make_shared<std::promise<CommandResult>>();
    auto future = answer->get_future();
    shell::InvokeRequest request{name, std::move(args), "main", shell::Resolver([answer](CommandResult r) {
                                   answer->set_value(std::move(r));
                                 })};
    // The result has two layers: an empty optional means that no such command exists, while a
    // present one holds the command's own success or error. Returning here also avoids waiting for
    // an answer that will not come.
    if (!dispatch_command(builder.handle(), std::move(request))) return std::nullopt;
    return future.get();
  }

  bool keep() { return builder.handle().state<commands::KeepWindow>().value.load(); }

  shell::Builder builder;
};

TEST_F(WindowCommands, SetKeepWindowStoresTheFlag) {
  // Each value is sent twice, which tells storing from toggling: a toggle would turn the second
  // `true` into false.
  for (const bool value : {true, true, false, false}) {
    const auto answer = invoke("set_keep_window", Json{{"keep", value}});
    ASSERT_TRUE(answer && *answer);
    EXPECT_TRUE((*answer)->is_null());
    EXPECT_EQ(keep(), value);
  }
}

TEST_F(WindowCommands, SetKeepWindowRefusesABadKeepBeforeTheBodyRuns) {
  // The flag starts as true, so a body that ran with a missing or badly typed argument read as
  // false would be noticed by the check of `keep()`.
  builder.handle().state<commands::KeepWindow>().value.store(true);
  const std::string prefix = "invalid args `keep` for command `set_keep_window`: ";
  const std::pair<Json, std::string> cases[] = {
      {Json::object(), prefix + "command set_keep_window missing required key keep"},
      {Json{{"keep", "false"}}, prefix + "invalid type: expected a boolean"},
      {Json{{"keep", nullptr}}, prefix + "invalid type: expected a boolean"},
      {Json{{"keep", 0}}, prefix + "invalid type: expected a boolean"},
      {Json{{"Keep", false}}, prefix + "command set_keep_window missing required key keep"},
  };
  // There is no conversion to a boolean: the string "false", null and 0 are refused like a missing
  // key, and "Keep" counts as missing because the case differs.
  for (const auto& [args, error] : cases) {
    const auto answer = invoke("set_keep_window", args);
    ASSERT_TRUE(answer) << args.dump();
    ASSERT_FALSE(*answer) << args.dump();
    EXPECT_EQ(answer->error(), error);
    EXPECT_TRUE(keep()) << args.dump();
  }
}

TEST_F(WindowCommands, NamesMatchExactly) {
  // The variants differ from a real name by case, a trailing space or missing letters. None may be
  // trimmed or completed into a match, so the dispatcher declines and `invoke` returns nothing.
  for (const char* name : {"Set_keep_window", "set_keep_window ", "set_keep_windo", "hide_App", "hide"})
    EXPECT_FALSE(invoke(name, Json{{"keep", false}})) << name;
  EXPECT_FALSE(keep());
}

TEST_F(WindowCommands, HideAppWithNothingRememberedIsNull) {
  // With no identifier stored the command succeeds at once. It can't have tried to activate
  // anything, since that fails without a display, as the next test shows.
  const auto answer = invoke("hide_app", Json::object());
  ASSERT_TRUE(answer && *answer);
  EXPECT_TRUE((*answer)->is_null());
}

TEST_F(WindowCommands, HideAppPassesTheBridgeErrorAndKeepsTheIdentifier) {
  auto& previous = builder.handle().state<commands::PreviousAppBundleId>();
  previous.set("org.example.Gone");
  // Two rounds show that a failed activation does not use up the identifier: the second call finds
  // it again and fails in the same way.
  for (int i = 0; i < 2; ++i) {
    const auto answer = invoke("hide_app", Json::object());
    ASSERT_TRUE(answer);
    ASSERT_FALSE(*answer);
    // Without a display no application can be activated.
    EXPECT_EQ(answer->error(), "Unknown error: Failed to get running applications");
    EXPECT_EQ(previous.get(), "org.example.Gone");
  }
}

// The remembered window gets the focus while it is open; without it, or once it has gone, the
// application's class decides.
TEST(HideApp, ReactivatesTheRememberedWindowElseTheApplication) {
  struct Case {
    std::optional<std::uint64_t> window;
    std::vector<std::uint64_t> open;
    // None means that the application was activated through its name alone, without a particular
    // window.
    std::optional<std::uint64_t> activated_window;
  };
  const Case cases[] = {
      {7, {5, 7}, 7},
      {7, {5}, std::nullopt},
      {std::nullopt, {5, 7}, std::nullopt},
  };
  // In the second row window 7 is remembered but only 5 is open, so the identifier is ignored and
  // the application is activated by name. Window 5 is not chosen in its place.
  for (const auto& c : cases) {
    platform::fake::FakeBridge bridge;
    bridge.running = {"Mousepad"};
    bridge.open_windows = c.open;
    ASSERT_TRUE(commands::reactivate(bridge, "Mousepad", c.window));
    EXPECT_EQ(bridge.activated, "Mousepad");
    EXPECT_EQ(bridge.activated_window, c.activated_window) << c.open.size();
  }
  // This bridge has neither open windows nor running applications, so both ways fail and the error
  // is that of the application lookup, not of the lost window.
  platform::fake::FakeBridge none;
  const auto gone = commands::reactivate(none, "Mousepad", 7);
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().display(), "Not available: No running app with that bundle ID");
}

// The update check is not there yet.
TEST(CommandTable, HoldsTheApplicationsCommands) {
  std::set<std::string_view> names;
  // A set would hide a name listed twice, so each insertion has to be a new one before the sets
  // are compared.
  for (const auto& command : command_table()) EXPECT_TRUE(names.insert(command.name).second) << command.name;
  const std::set<std::string_view> expected = {
      "get_settings",
      "update_settings",
      "get_shortcut_state",
      "open_settings",
      "hide_app",
      "set_keep_window",
      "set_shortcut_recording",
      "consume_pending_context",
      "get_selected_text",
      "get_selected_text_context",
      "replace_in_source",
      "check_accessibility_permission",
      "request_accessibility_permission",
      "get_cursor_position",
      "login",
      "refresh_token",
      "get_auth_status",
      "logout",
      "get_actions",
      "stream_llm_action",
      "cancel_llm_stream",
      "get_feature_flags",
      "track_analytics_event",
      "check_for_updates",
  };
  // Compared as whole sets, so adding or removing a command in the table requires the same change
  // in the list above.
  EXPECT_EQ(names, expected);
}

}  // namespace
}  // namespace lexorin::app
