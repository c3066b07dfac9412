// What the road's drivers share: the application's own assembly (`app::run`)
// with the tests on a thread of their own, xdotool for keys, the road editor
// holding selections, and reads of the real panel page (the shell's
// evaluate_in_page). Run under tests/support/with-desktop.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "auth/endpoints.hpp"
#include "shell/gtk/app.hpp"
#include "shell/gtk/window.hpp"

namespace lexorin::road {

using namespace std::chrono_literals;
using shell::Json;

// The running application; set once its setup step ended.
const shell::AppHandle& app();
shell::Window panel();
bool panel_visible();
bool panel_focused();

// Runs `body` (a function body, may await) in the panel page and returns its value.
Json page(const std::string& body);
// What the page received from the application since the last clear (the shell's own "window://" events
// left out), as [{event, payload}] in arrival order.
Json events();
void clear_events();
// Waits (bounded) until `n` events were recorded and returns them.
Json wait_events(std::size_t n);
// A command called from the page, answered as the page sees it ({"ok": …} or {"err": …}).
Json invoke(const std::string& cmd, const Json& args);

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
  // read-only, and brings the editor to the front.
  bool hold(const std::string& text, std::optional<std::pair<int, int>> selection, bool editable = true);
  std::string text() const;

 private:
  std::filesystem::path dir_, report_;
  pid_t pid_ = -1;
  int input_ = -1;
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

// Runs the application and, once its setup step ended, the tests; exits with their outcome.
// Sign-in goes to `endpoints` when given.
[[noreturn]] void run_tests(const std::string& editor_program,
                            std::optional<auth::Endpoints> endpoints = std::nullopt);

}  // namespace lexorin::road
