#include "road_session.hpp"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "app/panel.hpp"
#include "app/run.hpp"
#include "shell/gtk/page_script.hpp"

extern char** environ;

namespace lexorin::road {

namespace {

std::optional<shell::AppHandle> g_app;
std::string g_editor_program;
std::unique_ptr<Editor> g_editor;

}  // namespace

const shell::AppHandle& app() { return *g_app; }
shell::Window panel() { return *g_app->window(app::kPanelLabel); }
bool panel_visible() { return panel().is_visible().value_or(false); }
bool panel_focused() { return panel().is_focused().value_or(false); }

Json page(const std::string& body) {
  auto result = shell::evaluate_in_page(panel(), body);
  EXPECT_TRUE(result) << (result ? "" : result.error());
  return result ? *result : Json(nullptr);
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

Json invoke(const std::string& cmd, const Json& args) {
  return page("const reply = await window.__LEXORIN__.post(JSON.stringify({cmd: " + Json(cmd).dump() +
              ", args: " + args.dump() + "})); return JSON.parse(reply);");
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
  if (!eventually([&] { return this->text() == text; }, 30s)) {
    std::fprintf(stderr, "the road editor did not take the text\n");
    return false;
  }
  // Asked again while it is not active: a window the window manager has not mapped yet ignores the request.
  auto asked = std::chrono::steady_clock::time_point{};
  const bool active = eventually(
      [&] {
        if (run_output("xdotool getactivewindow getwindowname 2>/dev/null") == "Road Editor") return true;
        if (std::chrono::steady_clock::now() - asked > 1s) {
          std::system("timeout 10 xdotool search --name '^Road Editor$' windowactivate >/dev/null 2>&1");
          asked = std::chrono::steady_clock::now();
        }
        return false;
      },
      30s);
  if (!active) std::fprintf(stderr, "the road editor did not become the active window\n");
  std::this_thread::sleep_for(300ms);
  return active;
}

std::string Editor::text() const {
  std::ifstream in(report_);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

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
  if (panel_visible()) (void)panel().hide();
  clear_events();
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

}  // namespace lexorin::road
