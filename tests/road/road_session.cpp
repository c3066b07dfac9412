#include "road_session.hpp"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <vector>

#include "app/run.hpp"
#include "settings/settings.hpp"
#include "shell/app.hpp"
#include "shell/gtk/page_script.hpp"
#include "shell/store.hpp"

extern char** environ;

namespace lexorin::generated {
shell::AssetTable embedded_assets();
}

namespace lexorin::road {

namespace {

std::optional<shell::AppHandle> g_app;
std::string g_editor_program;
std::unique_ptr<Editor> g_editor;

// Set once the loop of run_shell_tests has ended.
std::mutex g_exit_mutex;
std::condition_variable g_exit_changed;
bool g_exited = false;

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

const shell::AppHandle& app() { return *g_app; }
shell::Window panel() { return *g_app->window(app::kPanelLabel); }
bool panel_visible() { return panel().is_visible().value_or(false); }
bool panel_focused() { return panel().is_focused().value_or(false); }

Json page(const std::string& body, const std::string& label) {
  const auto window = g_app->window(label);
  if (!window) {
    ADD_FAILURE() << "no window " << label;
    return nullptr;
  }
  auto result = shell::evaluate_in_page(*window, body);
  EXPECT_TRUE(result) << label << ": " << (result ? "" : result.error());
  return result ? *result : Json(nullptr);
}

bool page_ready(const std::string& label) {
  // Asked directly: until the page exists, a failed evaluation is no failure of the test.
  return eventually(
      [&] {
        const auto window = g_app->window(label);
        if (!window) return false;
        const auto ready =
            shell::evaluate_in_page(*window,
                                    "return document.readyState === 'complete' && !!window.__LEXORIN__ &&"
                                    " typeof window.__LEXORIN_EVENT__ === 'function';");
        return ready && *ready == true;
      },
      15s);
}

Json events() {
  // Handed over as text: the page hands objects back with their keys in an order of its own.
  const Json text = page(
      "return JSON.stringify(window.__roadEvents.filter((e) => !e.event.startsWith('window://'))"
      ".map((e) => ({event: e.event, payload: JSON.parse(e.payload)})));");
  return text.is_string() ? Json::parse(text.get<std::string>(), nullptr, false) : Json(nullptr);
}

void clear_events() { page("window.__roadEvents.length = 0; return null;"); }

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

Json invoke(const std::string& cmd, const Json& args, const std::string& label) {
  // Handed over as the reply's text: the page would hand an object back with its keys in an order of its own.
  const Json text = page("return await window.__LEXORIN__.post(JSON.stringify({cmd: " + Json(cmd).dump() +
                             ", args: " + args.dump() + "}));",
                         label);
  return text.is_string() ? Json::parse(text.get<std::string>(), nullptr, false) : text;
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

Editor::Editor(const std::string& program) {
  dir_ = std::filesystem::temp_directory_path() / ("road-editor-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir_);
  report_ = dir_ / "text";
  taken_ = dir_ / "text.taken";
  std::vector<std::string> args{program, report_.string(), ""};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int fds[2];
  if (::pipe(fds) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
  posix_spawn_file_actions_addclose(&actions, fds[1]);
  if (::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[0]);
  input_ = fds[1];
}

Editor::~Editor() {
  if (input_ >= 0) ::close(input_);  // the editor quits when its input ends
  if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

bool Editor::hold(const std::string& text, std::optional<std::pair<int, int>> selection, bool editable) {
  const auto [start, end] = selection.value_or(std::pair{-1, -1});
  const std::string line =
      std::to_string(start) + " " + std::to_string(end) + " " + (editable ? "1 " : "0 ") + text + "\n";
  if (::write(input_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return false;
  // Waited for by its number, not by the text: the same text again would be there before the line
  // is taken, and the selection with it would come later, after the shortcut had found none.
  const std::string taken = std::to_string(++lines_sent_);
  if (!eventually([&] { return read_file(taken_) == taken && this->text() == text; }, 30s)) {
    std::fprintf(stderr, "the road editor did not take the text\n");
    return false;
  }
  // Asked again while it is not active: a window the window manager has not mapped yet ignores the request.
  auto asked = std::chrono::steady_clock::time_point{};
  const bool active = eventually(
      [&] {
        if (run_output("xdotool getactivewindow getwindowname 2>/dev/null") == "Road Editor") return true;
        if (std::chrono::steady_clock::now() - asked > 1s) {
          std::system("w=$('" LEXORIN_FIND_WINDOW
                      "' --name '^Road Editor$' | head -n 1) &&"
                      " timeout 10 xdotool windowactivate \"$w\" >/dev/null 2>&1");
          asked = std::chrono::steady_clock::now();
        }
        return false;
      },
      30s);
  if (!active) std::fprintf(stderr, "the road editor did not become the active window\n");
  std::this_thread::sleep_for(300ms);
  return active;
}

std::string Editor::text() const { return read_file(report_); }

Editor& editor() { return *g_editor; }

void Road::SetUpTestSuite() {
  g_editor = std::make_unique<Editor>(g_editor_program);
  ASSERT_TRUE(g_editor->started());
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
  ASSERT_TRUE(eventually([] { return !panel_visible(); }));
  // The first accessibility read of a session can take seconds; done once here, not in a press.
  ASSERT_TRUE(g_editor->hold("warming up", std::nullopt));
  (void)shell::evaluate_in_page(
      panel(), R"(return await window.__LEXORIN__.post('{"cmd":"get_selected_text_context","args":{}}');)",
      60s);
}

void Road::TearDownTestSuite() { g_editor.reset(); }

void Road::SetUp() {
  // Closed as a person closes it, so that the page closes its content too: a window hidden from here
  // before it had the focus never tells the page of a focus loss, and the next opening would then
  // find the content of the last one still open.
  if (panel_visible()) {
    (void)panel().set_focus();
    ASSERT_TRUE(eventually([] { return panel_focused(); })) << "the visible panel does not take the focus";
    xdotool("key Escape");
    ASSERT_TRUE(eventually([] { return !panel_visible(); }, 15s)) << "Escape did not close the panel";
  }
  clear_events();
}

void PageTest::SetUp() {
  if (wait_for_exit(0ms)) GTEST_SKIP() << "an earlier test ended the shell (ctest runs each test alone)";
  ASSERT_TRUE(page_ready()) << "the page of window " << app::kPanelLabel << " loads";
}

void start_tests(int& argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  ::testing::InitGoogleTest(&argc, argv);
}

std::string editor_argument(int argc, char** argv, const char* usage) {
  start_tests(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s\n", usage);
    std::exit(2);
  }
  return argv[1];
}

void require_private_desktop(const char* how) {
  const char* in_desktop = std::getenv("LEXORIN_IN_DESKTOP");
  if (in_desktop == nullptr || std::string(in_desktop) != "1") {
    std::fprintf(stderr, "run under %s\n", how);
    std::exit(2);
  }
}

void save_api_host(const std::string& api_host) {
  shell::StoreCollection stores(shell::app_data_dir("app.lexorin.main"));
  auto settings = settings::AppSettings::default_settings();
  settings.api_host = api_host;
  if (auto saved = settings::save_settings(stores, settings); !saved) {
    std::fprintf(stderr, "the settings were not written: %s\n", saved.error().c_str());
    std::exit(1);
  }
}

void run_tests(const std::string& editor_program, std::optional<auth::Endpoints> endpoints) {
  g_editor_program = editor_program;
  app::run(
      [](const shell::AppHandle& handle) {
        g_app = handle;
        std::thread([handle] { handle.exit(RUN_ALL_TESTS() == 0 ? 0 : 1); }).detach();
      },
      std::move(endpoints));
  std::abort();  // app::run ends the process itself
}

int run_shell_tests(shell::Builder& builder, shell::SetupHook setup) {
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  std::thread tests;
  int outcome = 1;  // written by the tests' thread, read after it was joined
  builder.setup([&](const shell::AppHandle& handle) -> std::expected<void, std::string> {
    if (setup)
      if (auto ready = setup(handle); !ready) return ready;
    g_app = handle;
    tests = std::thread([handle, &outcome] {
      outcome = RUN_ALL_TESTS() == 0 ? 0 : 1;
      handle.exit(outcome);  // nothing happens when a test ended the shell already
    });
    return {};
  });
  auto status = builder.run(app::build_context(generated::embedded_assets()));
  {
    std::lock_guard lock(g_exit_mutex);
    g_exited = true;
  }
  g_exit_changed.notify_all();
  if (!tests.joinable()) {
    std::fprintf(stderr, "the shell did not run: %s\n", status ? "its setup failed" : status.error().c_str());
    return 1;
  }
  tests.join();
  if (!status) {
    std::fprintf(stderr, "the shell did not run: %s\n", status.error().c_str());
    return 1;
  }
  return outcome != 0 ? outcome : *status;
}

bool wait_for_exit(std::chrono::milliseconds limit) {
  std::unique_lock lock(g_exit_mutex);
  return g_exit_changed.wait_for(lock, limit, [] { return g_exited; });
}

}  // namespace lexorin::road
