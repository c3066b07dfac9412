/*
 * Feeds window events to the panel's handler, with state objects the test can set and callbacks
 * that only record, to see what a loss of focus hides, clears and pastes. A text is parked through
 * set_pending_if_source_known, which needs a known previous application. The next loss that no
 * guard flag stops hides the panel and hands the text to the paste callback. The last test calls
 * paste_with directly and checks the order of its calls on a fake platform bridge.
 */
#include "app/focus_loss.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "commands/replace.hpp"

namespace lexorin::app {
namespace {

using shell::WindowEvent;
using shell::WindowEventKind;

// The managed states the handler touches, and a record of what it did.
struct Fixture {
  commands::SuppressBlur suppress_blur;
  commands::KeepWindow keep_window;
  commands::TrayToggleInProgress tray_toggle;
  commands::PendingHotkeyContext pending_context;
  commands::PendingReplacement pending_replacement;
  commands::PreviousAppBundleId previous_app;
  int hides = 0;
  std::vector<std::string> pastes;

  // The callbacks capture `this`, so a road must not outlive its fixture; the tests build a new
  // one for each event.
  FocusLossRoad road() {
    return FocusLossRoad{suppress_blur,
                         keep_window,
                         tray_toggle,
                         pending_context,
                         pending_replacement,
                         [this] { ++hides; },
                         [this](std::string t) { pastes.push_back(std::move(t)); }};
  }
  // Passes on the handler's answer: true when the loss was acted on, false when it was ignored.
  bool blur(const char* label = "main") {
    return handle_panel_window_event({label, WindowEventKind::Blurred}, road());
  }
};

const commands::SelectionContext kContext{
    .text = "hello", .editable = true, .capture_method = "accessibility"};

TEST(FocusLoss, EachGuardFlagKeepsThePanelAndItsPendingState) {
  enum Flag { Suppress, Keep, Tray };
  for (Flag flag : {Suppress, Keep, Tray}) {
    // A new fixture for each flag means that just one guard is raised at a time, so each has to be
    // enough by itself.
    Fixture f;
    f.pending_context.set(kContext);
    f.pending_replacement.set("new text");
    if (flag == Suppress) f.suppress_blur.value = true;
    if (flag == Keep) f.keep_window.value = true;
    if (flag == Tray) f.tray_toggle.flag->store(true);
    EXPECT_FALSE(f.blur()) << flag;
    EXPECT_EQ(f.hides, 0) << flag;
    EXPECT_EQ(f.pending_context.get(), kContext) << flag;
    EXPECT_EQ(f.pending_replacement.get(), "new text") << flag;
    EXPECT_TRUE(f.pastes.empty()) << flag;
  }
}

// The label must match exactly: "Main" differs from "main" only in case and is still ignored.
TEST(FocusLoss, OnlyTheLossOfTheMainWindowsFocusCounts) {
  Fixture f;
  f.pending_context.set(kContext);
  for (auto kind : {WindowEventKind::Focused, WindowEventKind::Moved, WindowEventKind::Resized,
                    WindowEventKind::CloseRequested, WindowEventKind::Destroyed})
    EXPECT_FALSE(handle_panel_window_event({"main", kind}, f.road()));
  EXPECT_FALSE(f.blur("settings"));
  EXPECT_FALSE(f.blur("Main"));
  EXPECT_EQ(f.hides, 0);
  EXPECT_EQ(f.pending_context.get(), kContext);
}

// Hiding the panel and clearing the context do not depend on a parked text; only the paste does.
TEST(FocusLoss, WithoutPendingReplacementHidesAndClearsTheContextOnly) {
  Fixture f;
  f.pending_context.set(kContext);
  EXPECT_TRUE(f.blur());
  EXPECT_EQ(f.hides, 1);
  EXPECT_EQ(f.pending_context.get(), std::nullopt);
  EXPECT_TRUE(f.pastes.empty());
}

// The blocked loss must leave the text parked. Once the flag is lowered, the next loss pastes it,
// so `pastes` holds "better" once.
TEST(FocusLoss, KeepWindowDefersThePasteToTheFirstLossThatHides) {
  Fixture f;
  f.previous_app.set("gedit");
  ASSERT_TRUE(commands::set_pending_if_source_known(f.pending_replacement, f.previous_app, "better"));
  f.keep_window.value = true;
  EXPECT_FALSE(f.blur());
  f.keep_window.value = false;
  EXPECT_TRUE(f.blur());
  EXPECT_EQ(f.pastes, std::vector<std::string>{"better"});
}

// There is one slot, not a queue, so "second" replaces "first". The loss that pastes also empties
// the slot, which is why two losses leave one element in `pastes`.
TEST(ReplaceRoad, PastesTheLastParkedTextExactlyOnce) {
  Fixture f;
  f.previous_app.set("org.example.Editor");
  ASSERT_TRUE(commands::set_pending_if_source_known(f.pending_replacement, f.previous_app, "first"));
  ASSERT_TRUE(commands::set_pending_if_source_known(f.pending_replacement, f.previous_app, "second"));
  EXPECT_TRUE(f.blur());
  EXPECT_TRUE(f.blur());  // a second loss hides again but has nothing left to paste
  EXPECT_EQ(f.pastes, std::vector<std::string>{"second"});
  EXPECT_EQ(f.pending_replacement.get(), std::nullopt);
  EXPECT_EQ(f.previous_app.get(), "org.example.Editor");  // never cleared
}

// `previous_app` is never set here, so the call returns false and stores nothing, yet the loss of
// focus is still acted on.
TEST(ReplaceRoad, NothingIsParkedWithoutAKnownSourceApplication) {
  Fixture f;
  EXPECT_FALSE(commands::set_pending_if_source_known(f.pending_replacement, f.previous_app, "text"));
  EXPECT_EQ(f.pending_replacement.get(), std::nullopt);
  EXPECT_TRUE(f.blur());
  EXPECT_TRUE(f.pastes.empty());
}

// Records the bridge calls of the paste; the clipboard write can be made to fail.
class RecordingBridge final : public platform::PlatformBridge {
 public:
  // Clipboard writes and key presses share one list, so a comparison checks their order as well as
  // their content.
  std::vector<std::string> calls;
  bool clipboard_fails = false;

  // The queries for text, position and application report "not available", while the other actions
  // succeed without being recorded, so a call to one of them would not show in `calls`.
  platform::CaptureResult<std::string> get_selected_text() override { return unexpected(); }
  platform::CaptureResult<std::pair<double, double>> get_cursor_position() override { return unexpected(); }
  bool has_accessibility_permission() override { return true; }
  platform::CaptureResult<void> request_accessibility_permission() override { return {}; }
  // Both numbers are recorded in decimal: key 9 with flags 1048576 becomes "key 9 1048576".
  platform::CaptureResult<void> send_key_event(std::uint16_t key, std::uint64_t flags) override {
    calls.push_back("key " + std::to_string(key) + " " + std::to_string(flags));
    return {};
  }
  platform::CaptureResult<void> hide_application() override { return {}; }
  platform::CaptureResult<std::string> get_active_app_bundle_id() override { return unexpected(); }
  platform::CaptureResult<void> activate_app_by_bundle_id(const std::string&) override { return {}; }
  platform::CaptureResult<platform::ActiveApp> get_active_app() override { return unexpected(); }
  platform::CaptureResult<void> activate_window(std::uint64_t, const std::string&) override { return {}; }
  platform::CaptureResult<void> write_to_clipboard(const std::string& text) override {
    // Recorded before the failure is decided, so a failing write appears in `calls` too.
    calls.push_back("clipboard " + text);
    if (clipboard_fails)
      return std::unexpected(platform::CaptureError::unknown("Failed to create CString from text"));
    return {};
  }

 private:
  // std::unexpected carries only the error, so this one helper converts to a CaptureResult of
  // whichever value type the caller returns.
  static std::unexpected<platform::CaptureError> unexpected() {
    return std::unexpected(platform::CaptureError::not_available("fake"));
  }
};

TEST(ReplaceRoad, PasteWritesTheClipboardThenPressesCommandV) {
  struct Row {
    bool fails;
    std::vector<std::string> calls;
  };
  for (const Row& row : {Row{false, {"clipboard better text", "key 9 1048576"}},
                         // A failed write leaves the earlier clipboard: no Command+V pastes it.
                         Row{true, {"clipboard better text"}}}) {
    // A new bridge for each row starts with an empty list, so calls from the first row cannot
    // count towards the second.
    RecordingBridge bridge;
    bridge.clipboard_fails = row.fails;
    // The result follows the clipboard write: true with two recorded calls when it succeeds, false
    // with one when it fails.
    EXPECT_EQ(commands::paste_with(bridge, "better text"), !row.fails);
    EXPECT_EQ(bridge.calls, row.calls) << row.fails;
  }
}

}  // namespace
}  // namespace lexorin::app
