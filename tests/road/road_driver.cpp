// The shortcut road end to end: the shortcut opens the panel with the
// selection of the road editor, and a replacement is pasted back into it.
// Run under tests/support/with-desktop.
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/panel.hpp"
#include "app/tray.hpp"
#include "commands/states.hpp"
#include "road_session.hpp"
#include "shell/app_handle.hpp"

namespace lexorin::road {
namespace {

TEST_F(Road, TheShortcutOpensThePanelWithTheSelectionAndItsSource) {
  Editor& editor = road::editor();
  ASSERT_TRUE(editor.hold("Hello brave world", std::pair{6, 11}));
  xdotool("key ctrl+shift+e");

  Json recorded = wait_events(1);
  ASSERT_EQ(recorded.size(), 1u) << recorded.dump();
  EXPECT_EQ(recorded[0]["event"], "shortcut-triggered-with-text");
  const Json& payload = recorded[0]["payload"];
  EXPECT_EQ(payload["text"], "brave");
  // Which reader found it depends on the desktop's accessibility bus; both are the road.
  EXPECT_TRUE(payload["capture_method"] == "accessibility" ||
              payload["capture_method"] == "clipboard_fallback");
  EXPECT_FALSE(payload.contains("capture_error"));
  std::vector<std::string> keys;
  for (const auto& [key, value] : payload.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"text", "editable", "source_app", "capture_method"}));
  const auto remembered = app().state<commands::PreviousAppBundleId>().get();
  ASSERT_TRUE(remembered.has_value());
  EXPECT_EQ(payload["source_app"], *remembered);
  EXPECT_EQ(*remembered, "Road-editor");

  EXPECT_TRUE(eventually([] { return panel_visible() && panel_focused(); }));

  // A second press while the panel has the focus changes nothing.
  const auto where = panel().outer_position();
  clear_events();
  xdotool("key ctrl+shift+e");
  std::this_thread::sleep_for(1500ms);
  EXPECT_EQ(events(), Json::array());
  EXPECT_TRUE(panel_visible());
  EXPECT_EQ(panel().outer_position(), where);

  // Clicking the source application takes the focus away: the panel goes.
  xdotool("mousemove 150 100 click 1");
  EXPECT_TRUE(eventually([] { return !panel_visible(); }, 15s));
  EXPECT_EQ(app().state<commands::PendingHotkeyContext>().get(), std::nullopt);
}

TEST_F(Road, ReplaceInSourcePastesIntoTheSourceApplicationOnce) {
  Editor& editor = road::editor();
  ASSERT_TRUE(editor.hold("Hello brave world", std::pair{6, 11}));
  xdotool("key ctrl+shift+e");
  // Opened on the selection: without one the replacement would go in beside the text.
  const Json recorded = wait_events(1);
  ASSERT_EQ(recorded.size(), 1u) << recorded.dump();
  ASSERT_EQ(recorded[0]["event"], "shortcut-triggered-with-text") << recorded.dump();
  ASSERT_TRUE(eventually([] { return panel_visible() && panel_focused(); }));
  // Past the opening's 300 ms shield, as a person choosing an action would be.
  std::this_thread::sleep_for(500ms);

  EXPECT_EQ(invoke("replace_in_source", {{"text", "bold"}}), (Json{{"ok", nullptr}}));
  EXPECT_EQ(invoke("hide_app", Json::object()), (Json{{"ok", nullptr}}));

  EXPECT_TRUE(eventually([] { return !panel_visible(); }, 15s));
  EXPECT_TRUE(eventually([&] { return editor.text() == "Hello bold world"; }, 15s)) << editor.text();
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(editor.text(), "Hello bold world");
  EXPECT_EQ(app().state<commands::PendingReplacement>().get(), std::nullopt);
}

TEST_F(Road, WithNothingSelectedThePanelSaysSo) {
  Editor& editor = road::editor();
  ASSERT_TRUE(editor.hold("nothing is selected here", std::nullopt));
  xdotool("key ctrl+shift+e");

  Json recorded = wait_events(1);
  ASSERT_EQ(recorded.size(), 1u) << recorded.dump();
  EXPECT_EQ(recorded[0]["event"], "shortcut-triggered");
  EXPECT_EQ(recorded[0]["payload"], (Json{{"error", "unable-to-select-text"}}));
  EXPECT_TRUE(eventually([] { return panel_visible() && panel_focused(); }));
  EXPECT_EQ(app().state<commands::PendingHotkeyContext>().get(), std::nullopt);
  EXPECT_EQ(editor.text(), "nothing is selected here");
}

// The tray's Open after an opening on a word that was closed with Escape and deselected: the panel
// shows what is selected now, not the word of the earlier opening.
TEST_F(Road, OpenFromTheTrayShowsWhatIsSelectedNow) {
  Editor& editor = road::editor();
  ASSERT_TRUE(editor.hold("pick this word", std::pair{5, 9}));
  xdotool("key ctrl+shift+e");
  ASSERT_TRUE(eventually([] { return panel_visible() && panel_focused(); }));
  ASSERT_TRUE(
      eventually([] { return page("return document.querySelector('textarea')?.value;") == "this"; }, 20s));
  std::this_thread::sleep_for(500ms);
  xdotool("key Escape");
  ASSERT_TRUE(eventually([] { return !panel_visible(); }, 15s));

  ASSERT_TRUE(editor.hold("pick this word", std::nullopt));
  clear_events();
  app::on_tray_menu_event(app(), app::kOpenItem);
  ASSERT_TRUE(eventually([] { return panel_visible(); }));
  const Json recorded = wait_events(1);
  ASSERT_GE(recorded.size(), 1u);
  EXPECT_EQ(recorded[0]["event"], "shortcut-triggered") << recorded.dump();
  EXPECT_EQ(app().state<commands::PendingHotkeyContext>().get(), std::nullopt);
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(page("return document.querySelector('textarea')?.value ?? null;"), "")
      << page("return document.body.innerText;");
}

// Opens the panel from the editor's selection and waits past the opening's 300 ms shield.
void open_panel_on_selection() {
  ASSERT_TRUE(editor().hold("Hello brave world", std::pair{6, 11}));
  xdotool("key ctrl+shift+e");
  const Json recorded = wait_events(1);
  ASSERT_EQ(recorded.size(), 1u) << recorded.dump();
  ASSERT_EQ(recorded[0]["event"], "shortcut-triggered-with-text") << recorded.dump();
  ASSERT_TRUE(eventually([] { return panel_visible() && panel_focused(); }));
  std::this_thread::sleep_for(500ms);
}

TEST_F(Road, AnOpeningWhileThePanelIsVisibleChangesNothing) {
  ASSERT_NO_FATAL_FAILURE(open_panel_on_selection());
  auto& previous = app().state<commands::PreviousAppBundleId>();
  previous.set("Earlier");
  const auto where = panel().outer_position();
  clear_events();

  const commands::SelectionContext late{.text = "late", .editable = true, .capture_method = "accessibility"};
  app::show_panel(app(), late);
  EXPECT_EQ(previous.get(), "Earlier");
  EXPECT_FALSE(app().state<commands::SuppressBlur>().value.load());
  EXPECT_NE(app().state<commands::PendingHotkeyContext>().get(), late);
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(events(), Json::array());
  EXPECT_EQ(panel().outer_position(), where);
}

TEST_F(Road, APressBesideAPanelKeptVisibleNeitherMovesNorRefillsIt) {
  ASSERT_NO_FATAL_FAILURE(open_panel_on_selection());
  auto& keep = app().state<commands::KeepWindow>().value;
  keep.store(true);
  struct Unkeep {
    std::atomic<bool>& keep;
    ~Unkeep() { keep.store(false); }
  } unkeep{keep};

  // The editor takes the focus with another selection; the kept panel stays where it is.
  ASSERT_TRUE(editor().hold("Hello brave world", std::pair{12, 17}));
  ASSERT_TRUE(eventually([] { return panel_visible() && !panel_focused(); }));
  auto& previous = app().state<commands::PreviousAppBundleId>();
  previous.set("Earlier");
  const auto where = panel().outer_position();
  clear_events();

  // The capture runs, then finds the panel visible and stops.
  xdotool("key ctrl+shift+e");
  std::this_thread::sleep_for(3s);
  EXPECT_EQ(events(), Json::array());
  EXPECT_EQ(previous.get(), "Earlier");
  EXPECT_TRUE(panel_visible());
  EXPECT_EQ(panel().outer_position(), where);
  EXPECT_EQ(editor().text(), "Hello brave world");
}

}  // namespace
}  // namespace lexorin::road

int main(int argc, char** argv) {
  lexorin::road::run_tests(lexorin::road::editor_argument(argc, argv, "road-driver <road-editor>"));
}
