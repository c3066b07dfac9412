// What the road's drivers share: the application's own assembly (`app::run`),
// or a shell a test program assembles itself, with the tests on a thread of
// their own, xdotool for keys, the road editor holding selections, and reads of
// the real pages (the shell's evaluate_in_page). Run under
// tests/support/with-desktop.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "app/panel.hpp"
#include "auth/endpoints.hpp"
#include "shell/app.hpp"
#include "shell/window.hpp"

namespace lexorin::road {

using namespace std::chrono_literals;
using shell::Json;

// The running application; set once its setup step ended.
const shell::AppHandle& app();
shell::Window panel();
bool panel_visible();
bool panel_focused();

// Runs `body` (a function body, may await) in the page of the window `label` and returns its value.
Json page(const std::string& body, const std::string& label = app::kPanelLabel);
// Waits (bounded) until the page of `label` has loaded with the application's channel and event sink.
bool page_ready(const std::string& label = app::kPanelLabel);
// What the page received from the application since the last clear (the shell's own "window://" events
// left out), as [{event, payload}] in arrival order.
Json events();
void clear_events();
// Waits (bounded) until `n` events were recorded and returns them.
Json wait_events(std::size_t n);
// A command called from the page of `label`, answered as the page receives it ({"ok": …} or {"err": …},
// members in the order they were sent).
Json invoke(const std::string& cmd, const Json& args = Json::object(),
            const std::string& label = app::kPanelLabel);

std::string run_output(const std::string& command);
void xdotool(const std::string& args);

template <class F>
bool eventually(F condition, std::chrono::milliseconds limit = 10s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(50ms);
  }
  return condition();
}

// The road editor, one process for the whole run (a process that ends leaves
// the accessibility registry to time out on it), steered through its input.
class Editor {
 public:
  explicit Editor(const std::string& program);
  ~Editor();
  Editor(const Editor&) = delete;
  Editor& operator=(const Editor&) = delete;
  bool started() const { return pid_ > 0; }

  // Replaces the text, selects the range (none: no selection), makes the text editable or
  // read-only, and brings the editor to the front; returns once the editor has done it.
  bool hold(const std::string& text, std::optional<std::pair<int, int>> selection, bool editable = true);
  std::string text() const;

 private:
  std::filesystem::path dir_, report_, taken_;
  pid_t pid_ = -1;
  int input_ = -1;
  int lines_sent_ = 0;
};

Editor& editor();

// Starts the road editor, records every event the page receives and takes the
// session's slow first reads before any test presses a key.
class Road : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
};

// Each test starts once the panel's page has loaded: for programs that run a shell of their own.
class PageTest : public ::testing::Test {
 protected:
  void SetUp() override;
};

// The start of a test program's main: output by lines (a run that hangs still shows where), and
// GoogleTest's flags read and taken out of the arguments.
void start_tests(int& argc, char** argv);
// The start of a driver's main: start_tests, and the one argument left, the road editor; exits with
// `usage` otherwise.
std::string editor_argument(int argc, char** argv, const char* usage);
// Exits unless run under tests/support/with-desktop (`how` says how), whose data folders and
// desktop settings a driver may replace.
void require_private_desktop(const char* how);
// Points the application's settings at the service at `api_host` (exits when they cannot be written),
// as a change in Settings would.
void save_api_host(const std::string& api_host);

// Runs the application and, once its setup step ended, the tests; exits with their outcome.
// Sign-in goes to `endpoints` when given.
[[noreturn]] void run_tests(const std::string& editor_program,
                            std::optional<auth::Endpoints> endpoints = std::nullopt);

// Runs the shell `builder` assembles with the application's configuration and pages, and the tests
// on a thread beside it once `setup` (when given) succeeded. Answers the outcome: 0 when the tests
// passed and the shell ended with 0. Only lists the tests when GoogleTest is asked for the list.
int run_shell_tests(shell::Builder& builder, shell::SetupHook setup = {});
// Waits (bounded) until the shell of run_shell_tests has ended its loop: for tests of the exit itself.
// The pages cannot be reached any more after that.
bool wait_for_exit(std::chrono::milliseconds limit);

}  // namespace lexorin::road
