// The capture on a real X desktop (run under tests/support/with-desktop): a GTK
// test application holds a selection; the tests read it through AT-SPI and through
// the copy method, paste into it, activate it, and check the errors of bad input.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "commands/capture_context.hpp"
#include "dravik/dravik.hpp"
#include "main_thread_loop.hpp"
#include "platform/ax_selection.hpp"
#include "platform/platform_bridge.hpp"
#include "platform/selection_reader.hpp"
#include "shell/clipboard.hpp"
#include "x_helpers.hpp"

namespace lexorin {
namespace {

using namespace std::chrono_literals;

std::string target_program;

template <class F>
bool eventually(F condition, std::chrono::milliseconds limit = 10s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(20ms);
  }
  return condition();
}

std::vector<std::string> lines_of(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// One running instance of the test application.
class Target {
 public:
  Target(std::string klass, std::vector<std::string> args, bool accessible = true)
      : klass_(std::move(klass)) {
    static int started = 0;
    report_ = (std::filesystem::temp_directory_path() /
               ("capture-" + klass_ + "-" + std::to_string(getpid()) + "-" + std::to_string(++started)))
                  .string();
    std::filesystem::remove(report_);
    std::vector<std::string> argv = {target_program, "--class", klass_, "--report", report_};
    if (!accessible) argv.push_back("--no-a11y");
    argv.insert(argv.end(), args.begin(), args.end());
    pid_ = fork();
    if (pid_ == 0) {
      // This test program turned its own bridge off; the application gets it back.
      setenv("NO_AT_BRIDGE", "0", 1);
      std::vector<char*> raw;
      for (auto& a : argv) raw.push_back(a.data());
      raw.push_back(nullptr);
      execv(raw[0], raw.data());
      _exit(127);
    }
  }
  ~Target() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    std::filesystem::remove(report_);
    // Wait for the window manager to forget the window.
    eventually([&] { return platform::make_bridge()->get_active_app_bundle_id() != klass_; }, 3s);
  }

  bool ready() {
    return eventually([&] {
      const auto lines = lines_of(report_);
      return std::find(lines.begin(), lines.end(), "ready") != lines.end();
    });
  }
  std::string last_entry() const {
    std::string last;
    for (const auto& line : lines_of(report_))
      if (line.rfind("entry:", 0) == 0) last = line.substr(6);
    return last;
  }
  // How often the application was asked to copy (a copy keystroke reached it).
  long copies() const {
    const auto lines = lines_of(report_);
    return std::count(lines.begin(), lines.end(), "copy");
  }
  const std::string& klass() const { return klass_; }

 private:
  std::string klass_;
  std::string report_;
  pid_t pid_ = -1;
};

// A GTK application that has just started may not answer AT-SPI yet, or not yet report
// its focus and selection, on a loaded machine; the capture is asked again until it gives
// `expected` text (or the time is up and the last answer is checked).
platform::CaptureResult<platform::ax_selection::Selection> capture_when_answered(
    const std::string& expected) {
  auto captured = platform::ax_selection::capture_selection_context();
  eventually(
      [&] {
        if (captured && captured->first == expected) return true;
        captured = platform::ax_selection::capture_selection_context();
        return captured && captured->first == expected;
      },
      10s);
  return captured;
}

// Runs before the suite below turns accessibility on: asking is not the prompt.
TEST(PermissionBeforeRequest, CheckingDoesNotTurnAccessibilityOn) {
  auto bridge = platform::make_bridge();
  if (bridge->has_accessibility_permission()) GTEST_SKIP() << "accessibility was on from the start";
  std::this_thread::sleep_for(300ms);
  EXPECT_FALSE(bridge->has_accessibility_permission());
}

class Desktop : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto bridge = platform::make_bridge();
    ASSERT_TRUE(bridge->request_accessibility_permission());
    ASSERT_TRUE(eventually([&] { return bridge->has_accessibility_permission(); }));
    platform::install_selection_reader();
  }
  std::unique_ptr<platform::PlatformBridge> bridge = platform::make_bridge();
};

TEST_F(Desktop, NoActiveWindowGivesEachItsError) {
  const auto bundle = bridge->get_active_app_bundle_id();
  ASSERT_FALSE(bundle) << *bundle;
  EXPECT_EQ(bundle.error().display(), "Not available: No frontmost application");

  const auto read = dravik::get_selected_text();
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().display(), "No active window found");

  const auto captured = platform::ax_selection::capture_selection_context();
  ASSERT_FALSE(captured);
  EXPECT_EQ(captured.error().display(), "Not available: No focused UI element");

  const auto context = commands::build_selection_context_inner(captured);
  EXPECT_EQ(context.capture_error, "not_available");
  EXPECT_EQ(context.capture_method, "clipboard_fallback");
}

TEST_F(Desktop, AccessibilityReadsEntrySelectionAndEditability) {
  Target target("AxEntry", {"--focus", "entry", "--select", "6", "11"});
  ASSERT_TRUE(target.ready());
  EXPECT_EQ(bridge->get_active_app_bundle_id(), "AxEntry");
  const auto captured = capture_when_answered("entry");
  ASSERT_TRUE(captured) << captured.error().display();
  EXPECT_EQ(captured->first, "entry");
  EXPECT_TRUE(captured->second);
}

TEST_F(Desktop, AccessibilityReadsTextViewAndReadOnlyEntry) {
  {
    Target target("AxView", {"--focus", "textview", "--text", "one two\nthree", "--select", "4", "11"});
    ASSERT_TRUE(target.ready());
    const auto captured = capture_when_answered("two\nthr");
    ASSERT_TRUE(captured) << captured.error().display();
    EXPECT_EQ(captured->first, "two\nthr");
    EXPECT_TRUE(captured->second);
  }
  {
    Target target("AxReadOnly", {"--focus", "readonly", "--text", "fixed words", "--select", "0", "5"});
    ASSERT_TRUE(target.ready());
    const auto captured = capture_when_answered("fixed");
    ASSERT_TRUE(captured) << captured.error().display();
    EXPECT_EQ(captured->first, "fixed");
    EXPECT_FALSE(captured->second);
  }
}

TEST_F(Desktop, AccessibilityWaitsForTheShortcutKeyToComeUp) {
  Target target("AxHeld", {"--focus", "textview", "--text", "keep this focus", "--select", "5", "9"});
  ASSERT_TRUE(target.ready());
  ASSERT_TRUE(capture_when_answered("this"));
  // The shortcut pressed: our grab takes the keyboard, and the capture starts at once.
  HeldShortcutKey key;
  ASSERT_TRUE(key);
  std::this_thread::sleep_for(100ms);
  auto capture =
      std::async(std::launch::async, [] { return platform::ax_selection::capture_selection_context(); });
  std::this_thread::sleep_for(250ms);
  key.release();
  const auto captured = capture.get();
  ASSERT_TRUE(captured) << captured.error().display();
  EXPECT_EQ(captured->first, "this");
  EXPECT_TRUE(captured->second);
}

TEST_F(Desktop, CaptureContextThroughAccessibility) {
  Target target("CtxEntry", {"--focus", "entry", "--text", "  spaced  ", "--select", "0", "10"});
  ASSERT_TRUE(target.ready());
  const auto context = commands::build_selection_context_inner(capture_when_answered("  spaced  "));
  EXPECT_EQ(context.text, "  spaced  ");
  EXPECT_TRUE(context.editable);
  EXPECT_EQ(context.capture_method, "accessibility");
  EXPECT_FALSE(context.capture_error);
}

TEST_F(Desktop, CopyMethodReadsAnApplicationWithoutAccessibilityAndRestoresTheClipboard) {
  ASSERT_TRUE(bridge->write_to_clipboard("what was there before"));
  Target target("NoAx", {"--focus", "entry", "--text", "copied by keys", "--select", "0", "6"}, false);
  ASSERT_TRUE(target.ready());

  const auto captured = platform::ax_selection::capture_selection_context();
  ASSERT_FALSE(captured);  // the application exposes nothing
  EXPECT_EQ(captured.error().display(), "Not available: No focused UI element");
  const auto context = commands::build_selection_context_inner(captured);
  EXPECT_EQ(context.text, "copied");
  EXPECT_FALSE(context.editable);
  EXPECT_EQ(context.capture_method, "clipboard_fallback");
  EXPECT_FALSE(context.capture_error);
  EXPECT_EQ(shell::clipboard::read_text(), "what was there before");

  // Remembered as a copy application: the next read copies again.
  const auto again = dravik::get_selected_text();
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, "copied");
  EXPECT_EQ(shell::clipboard::read_text(), "what was there before");
}

// An application holds no selection (its text selected nowhere, so it holds no PRIMARY): nothing is
// pressed in it and nothing is waited for.
TEST_F(Desktop, CopyWithNothingSelectedSendsNoKeyAndLeavesTheClipboard) {
  ASSERT_TRUE(bridge->write_to_clipboard("untouched"));
  Target target("NoAxEmpty", {"--focus", "entry", "--text", "abc", "--select", "1", "1"}, false);
  ASSERT_TRUE(target.ready());
  const auto context =
      commands::build_selection_context_inner(platform::ax_selection::capture_selection_context());
  EXPECT_EQ(context.text, "");
  EXPECT_EQ(context.capture_error, "empty");
  EXPECT_EQ(shell::clipboard::read_text(), "untouched");
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(target.copies(), 0);
}

// An application that puts its copy on the clipboard only after a while still has its selection read.
TEST_F(Desktop, CopyMethodWaitsForASlowApplication) {
  ASSERT_TRUE(bridge->write_to_clipboard("what was there before"));
  Target target("NoAxSlow",
                {"--focus", "entry", "--text", "slowly copied", "--select", "0", "6", "--copy-delay", "300"},
                false);
  ASSERT_TRUE(target.ready());
  const auto context =
      commands::build_selection_context_inner(platform::ax_selection::capture_selection_context());
  EXPECT_EQ(context.text, "slowly");
  EXPECT_EQ(context.capture_method, "clipboard_fallback");
  EXPECT_FALSE(context.capture_error);
  EXPECT_EQ(target.copies(), 1);
  EXPECT_EQ(shell::clipboard::read_text(), "what was there before");
}

TEST_F(Desktop, PasteWritesTheClipboardAndPressesTheKey) {
  Target target("PasteTarget", {"--focus", "entry", "--text", "", "--select", "0", "0"});
  ASSERT_TRUE(target.ready());
  ASSERT_TRUE(bridge->write_to_clipboard("pasted text"));
  ASSERT_TRUE(bridge->send_key_event(9, 0x100000));
  EXPECT_TRUE(eventually([&] { return target.last_entry() == "pasted text"; }, 5s)) << target.last_entry();
  EXPECT_EQ(shell::clipboard::read_text(), "pasted text");
}

TEST_F(Desktop, ClipboardRefusesATextWithANul) {
  ASSERT_TRUE(bridge->write_to_clipboard("safe"));
  const auto written = bridge->write_to_clipboard(std::string("a\0b", 3));
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().display(), "Unknown error: Failed to create CString from text");
  EXPECT_EQ(shell::clipboard::read_text(), "safe");
}

TEST_F(Desktop, ClipboardTakesAnEmptyText) {
  ASSERT_TRUE(bridge->write_to_clipboard("before"));
  ASSERT_TRUE(bridge->write_to_clipboard(""));
  EXPECT_EQ(shell::clipboard::read_text(), "");
}

TEST_F(Desktop, PermissionRequestSucceedsWhenAlreadyOn) {
  ASSERT_TRUE(bridge->has_accessibility_permission());
  EXPECT_TRUE(bridge->request_accessibility_permission());
  EXPECT_TRUE(bridge->has_accessibility_permission());
}

TEST_F(Desktop, ActivationByClass) {
  Target first("First", {"--select", "0", "1"});
  ASSERT_TRUE(first.ready());
  Target second("Second", {"--select", "0", "1"});
  ASSERT_TRUE(second.ready());
  ASSERT_TRUE(eventually([&] { return bridge->get_active_app_bundle_id() == "Second"; }));

  ASSERT_TRUE(bridge->activate_app_by_bundle_id("First"));
  EXPECT_TRUE(eventually([&] { return bridge->get_active_app_bundle_id() == "First"; }, 3s));

  const auto unknown = bridge->activate_app_by_bundle_id("org.example.NotRunning");
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().display(), "Not available: No running app with that bundle ID");
  const auto nul = bridge->activate_app_by_bundle_id(std::string("First\0", 6));
  ASSERT_FALSE(nul);
  EXPECT_EQ(nul.error().display(), "Unknown error: Invalid bundle ID string");
}

// Two windows of one application, the first focused without being raised: the window itself gets the
// focus back, not the one of its class raised last; once it has gone, the class decides.
TEST_F(Desktop, ActivationOfTheRememberedWindowItself) {
  auto first = std::make_unique<Target>("Twin", std::vector<std::string>{"--select", "0", "1"});
  ASSERT_TRUE(first->ready());
  const auto a = bridge->get_active_app();
  ASSERT_TRUE(a) << a.error().display();
  EXPECT_EQ(a->bundle_id, "Twin");
  Target second("Twin", {"--select", "0", "1"});
  ASSERT_TRUE(second.ready());
  ASSERT_TRUE(eventually([&] {
    const auto b = bridge->get_active_app();
    return b && b->window != a->window;
  }));
  const auto b = bridge->get_active_app();

  ASSERT_TRUE(focus_without_raise(a->window));
  ASSERT_TRUE(eventually([&] { return bridge->get_active_app() == a; }, 3s));
  ASSERT_TRUE(bridge->activate_window(b->window, "Twin"));
  ASSERT_TRUE(eventually([&] { return bridge->get_active_app() == b; }, 3s));
  ASSERT_TRUE(bridge->activate_window(a->window, "Twin"));
  EXPECT_TRUE(eventually([&] { return bridge->get_active_app() == a; }, 3s));

  // The id is taken for the window only with its class (a closed window's id can be given to another).
  const auto other = bridge->activate_window(a->window, "Other");
  ASSERT_FALSE(other);
  EXPECT_EQ(other.error().display(), "Not available: No running app with that bundle ID");
  first.reset();
  ASSERT_TRUE(bridge->activate_window(a->window, "Twin"));
  EXPECT_TRUE(eventually([&] { return bridge->get_active_app() == b; }, 3s));
}

TEST_F(Desktop, WindowWithoutClassHasNoBundleId) {
  ClasslessWindow window;
  ASSERT_TRUE(window);
  ASSERT_TRUE(eventually([&] {
    const auto bundle = bridge->get_active_app_bundle_id();
    return !bundle && bundle.error().text() == "Bundle ID is null";
  })) << bridge->get_active_app_bundle_id().value_or("(an error)");
  EXPECT_EQ(bridge->get_active_app_bundle_id().error().display(), "Not available: Bundle ID is null");
}

TEST_F(Desktop, CursorPositionIsThePointer) {
  ASSERT_TRUE(move_pointer(123, 45));
  const auto position = bridge->get_cursor_position();
  ASSERT_TRUE(position);
  EXPECT_EQ(position->first, 123.0);
  EXPECT_EQ(position->second, 45.0);
}

TEST_F(Desktop, SelectedTextNoticeAndHide) {
  const auto text = bridge->get_selected_text();
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error().kind(), platform::CaptureError::Kind::NotAvailable);
  EXPECT_TRUE(bridge->hide_application());
}

}  // namespace
}  // namespace lexorin

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: capture_desktop_tests <lexorin-capture-target>\n");
    return 2;
  }
  lexorin::target_program = argv[1];
  // This program only serves the clipboard; it exposes no accessibility tree of its own.
  setenv("NO_AT_BRIDGE", "1", 1);
  gtk_init(&argc, &argv);
  lexorin::shell::mark_main_thread();

  int status = 1;
  std::thread tests([&] {
    status = RUN_ALL_TESTS();
    g_idle_add(
        [](gpointer) -> gboolean {
          gtk_main_quit();
          return G_SOURCE_REMOVE;
        },
        nullptr);
  });
  gtk_main();
  tests.join();
  return status;
}
