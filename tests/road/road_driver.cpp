// The shortcut road end to end: the application's own assembly (`app::run`)
// with a test thread that presses keys with xdotool, holds selections in the
// road editor and watches the real panel page (the shell's evaluate_in_page).
// Run under tests/support/with-desktop.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/panel.hpp"
#include "app/run.hpp"
#include "commands/states.hpp"
#include "shell/page_script.hpp"

extern char** environ;

namespace lexorin {
namespace {

using namespace std::chrono_literals;
using shell::Json;

std::optional<shell::AppHandle> g_app;
std::chrono::steady_clock::time_point g_started;  // when the setup step ended
std::string g_editor;                             // path of the road editor

shell::Window panel() { return *g_app->window(app::kPanelLabel); }

Json page(const std::string& body) {
  auto result = shell::evaluate_in_page(panel(), body);
  EXPECT_TRUE(result) << (result ? "" : result.error());
  return result ? *result : Json(nullptr);
}

std::string run_output(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    ::pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

void xdotool(const std::string& args) {
  ASSERT_EQ(std::system(("timeout 20 xdotool " + args).c_str()), 0) << args;
}

template <class F>
bool eventually(F condition, std::chrono::milliseconds limit = 10s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(50ms);
  }
  return condition();
}

bool panel_visible() { return panel().is_visible().value_or(false); }
bool panel_focused() { return panel().is_focused().value_or(false); }

// The application's events the page received since the last clear (the shell's own "window://" ones left
// out).
Json events() {
  // Handed over as text: the page hands objects back with their keys in an order of its own.
  const Json text = page(
      "return JSON.stringify(window.__roadEvents.filter((e) => !e.event.startsWith('window://'))"
      ".map((e) => ({event: e.event, payload: JSON.parse(e.payload)})));");
  return text.is_string() ? Json::parse(text.get<std::string>(), nullptr, false) : Json(nullptr);
}
void clear_events() { page("window.__roadEvents.length = 0; return null;"); }

Json invoke(const std::string& cmd, const Json& args) {
  return page("const reply = await window.__LEXORIN__.post(JSON.stringify({cmd: " + Json(cmd).dump() +
              ", args: " + args.dump() + "})); return JSON.parse(reply);");
}

// The road editor, one process for the whole run (a process that ends leaves
// the accessibility registry to time out on it), steered through its input.
class Editor {
 public:
  Editor() {
    dir_ = std::filesystem::temp_directory_path() / ("road-editor-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    report_ = dir_ / "text";
    std::vector<std::string> args{g_editor, report_.string(), ""};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int fds[2];
    if (::pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    if (::posix_spawn(&pid_, g_editor.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[0]);
    input_ = fds[1];
  }
  ~Editor() {
    if (input_ >= 0) ::close(input_);  // the editor quits when its input ends
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  bool started() const { return pid_ > 0; }

  // Replaces the text, selects the range (none: no selection) and brings the editor to the front.
  bool hold(const std::string& text, std::optional<std::pair<int, int>> selection) {
    const auto [start, end] = selection.value_or(std::pair{-1, -1});
    const std::string line = std::to_string(start) + " " + std::to_string(end) + " " + text + "\n";
    if (::write(input_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return false;
    if (!eventually([&] { return this->text() == text; }, 30s)) return false;
    std::system("timeout 10 xdotool search --name '^Road Editor$' windowactivate >/dev/null 2>&1");
    const bool active = eventually(
        [] { return run_output("xdotool getactivewindow getwindowname 2>/dev/null") == "Road Editor"; }, 30s);
    std::this_thread::sleep_for(300ms);
    return active;
  }
  std::string text() const {
    std::ifstream in(report_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  std::filesystem::path dir_, report_;
  pid_t pid_ = -1;
  int input_ = -1;
};

std::unique_ptr<Editor> g_editor_process;

// Waits until `n` events were recorded and returns them.
Json wait_events(std::size_t n) {
  Json recorded;
  eventually(
      [&] {
        recorded = events();
        return recorded.is_array() && recorded.size() >= n;
      },
      20s);
  return recorded;
}

class Road : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    g_editor_process = std::make_unique<Editor>();
    ASSERT_TRUE(g_editor_process->started());
    // Every event the page receives is recorded, whether the page's own sink is installed before or after.
    ASSERT_TRUE(eventually([] {
      auto r = shell::evaluate_in_page(panel(), "return location.protocol + document.readyState;");
      return r && *r == "lexorin:complete";
    }));
    page(R"(
      if (!window.__roadEvents) {
        window.__roadEvents = [];
        let sink = window.__LEXORIN_EVENT__;
        const record = (event, payload) => {
          // A copy as received: the page's own handlers may reshape the object.
          window.__roadEvents.push({event, payload: JSON.stringify(payload ?? null)});
          return sink?.(event, payload);
        };
        Object.defineProperty(window, "__LEXORIN_EVENT__", {
          configurable: true,
          get: () => record,
          set: (next) => { sink = next; },
        });
      }
      return null;)");
    // The start-up warm-up shows the panel out of sight for a moment, a little after the setup step.
    std::this_thread::sleep_until(g_started + 3s);
    ASSERT_TRUE(eventually([] { return !panel_visible(); }));
    // The first accessibility read of a session can take seconds; done once here, not in a press.
    ASSERT_TRUE(g_editor_process->hold("warming up", std::nullopt));
    (void)shell::evaluate_in_page(
        panel(), R"(return await window.__LEXORIN__.post('{"cmd":"get_selected_text_context","args":{}}');)",
        60s);
  }
  static void TearDownTestSuite() { g_editor_process.reset(); }
  void SetUp() override {
    if (panel_visible()) (void)panel().hide();
    clear_events();
  }
};

TEST_F(Road, TheShortcutOpensThePanelWithTheSelectionAndItsSource) {
  Editor& editor = *g_editor_process;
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
  const auto remembered = g_app->state<commands::PreviousAppBundleId>().get();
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
  EXPECT_EQ(g_app->state<commands::PendingHotkeyContext>().get(), std::nullopt);
}

TEST_F(Road, ReplaceInSourcePastesIntoTheSourceApplicationOnce) {
  Editor& editor = *g_editor_process;
  ASSERT_TRUE(editor.hold("Hello brave world", std::pair{6, 11}));
  xdotool("key ctrl+shift+e");
  ASSERT_EQ(wait_events(1).size(), 1u);
  ASSERT_TRUE(eventually([] { return panel_visible() && panel_focused(); }));
  // Past the opening's 300 ms shield, as a person choosing an action would be.
  std::this_thread::sleep_for(500ms);

  EXPECT_EQ(invoke("replace_in_source", {{"text", "bold"}}), (Json{{"ok", nullptr}}));
  EXPECT_EQ(invoke("hide_app", Json::object()), (Json{{"ok", nullptr}}));

  EXPECT_TRUE(eventually([] { return !panel_visible(); }, 15s));
  EXPECT_TRUE(eventually([&] { return editor.text() == "Hello bold world"; }, 15s)) << editor.text();
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(editor.text(), "Hello bold world");
  EXPECT_EQ(g_app->state<commands::PendingReplacement>().get(), std::nullopt);
}

TEST_F(Road, WithNothingSelectedThePanelSaysSo) {
  Editor& editor = *g_editor_process;
  ASSERT_TRUE(editor.hold("nothing is selected here", std::nullopt));
  xdotool("key ctrl+shift+e");

  Json recorded = wait_events(1);
  ASSERT_EQ(recorded.size(), 1u) << recorded.dump();
  EXPECT_EQ(recorded[0]["event"], "shortcut-triggered");
  EXPECT_EQ(recorded[0]["payload"], (Json{{"error", "unable-to-select-text"}}));
  EXPECT_TRUE(eventually([] { return panel_visible(); }));
  EXPECT_EQ(g_app->state<commands::PendingHotkeyContext>().get(), std::nullopt);
  EXPECT_EQ(editor.text(), "nothing is selected here");
}

}  // namespace
}  // namespace lexorin

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  ::testing::InitGoogleTest(&argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: road-driver <road-editor>\n");
    return 2;
  }
  lexorin::g_editor = argv[1];
  lexorin::app::run([](const lexorin::shell::AppHandle& app) {
    lexorin::g_app = app;
    lexorin::g_started = std::chrono::steady_clock::now();
    std::thread([app] { app.exit(RUN_ALL_TESTS() == 0 ? 0 : 1); }).detach();
  });
}
