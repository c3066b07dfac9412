// An action from the selection to the paste, as a person runs it: the shortcut
// over a selection in the road editor, Ctrl+1 in the panel, the result
// streaming in from the fake service on 127.0.0.1, Ctrl+E, and the result in
// the road editor. Run under tests/support/with-desktop: the settings written
// here land in that run's own data folder.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "commands/states.hpp"
#include "road_session.hpp"
#include "server.hpp"
#include "service_api.hpp"
#include "shell/clipboard.hpp"

namespace lexorin::road {
namespace {

devservice::ServiceApi* g_service = nullptr;

// The page's editor and whether the action bar shows a run, recorded at every change from now on.
void start_sampling_the_panel() {
  page(R"(
    window.__roadSamples = [];
    clearInterval(window.__roadSampler);
    window.__roadSampler = setInterval(() => {
      const area = document.querySelector("textarea");
      const button = document.querySelector("button[data-action-id]");
      const now = {value: area ? area.value : null, streaming: !!(button && button.disabled)};
      const last = window.__roadSamples[window.__roadSamples.length - 1];
      if (!last || last.value !== now.value || last.streaming !== now.streaming) window.__roadSamples.push(now);
    }, 5);
    return null;)");
}

Json panel_samples() {
  const Json text = page("clearInterval(window.__roadSampler); return JSON.stringify(window.__roadSamples);");
  return text.is_string() ? Json::parse(text.get<std::string>(), nullptr, false) : Json(nullptr);
}

Json chunks_in(const Json& recorded) {
  Json chunks = Json::array();
  if (recorded.is_array())
    for (const auto& e : recorded)
      if (e["event"] == "llm-chunk") chunks.push_back(e["payload"]);
  return chunks;
}

// The shortcut over `selected` (held in the road editor inside `whole`), and the panel open on it with
// the service's actions, upper case first.
void open_on_selection(const std::string& whole, std::pair<int, int> selection, const std::string& selected,
                       bool editable) {
  ASSERT_TRUE(editor().hold(whole, selection, editable));
  clear_events();
  xdotool("key ctrl+shift+e");
  const Json recorded = wait_events(1);
  ASSERT_GE(recorded.size(), 1u);
  const Json& opened = recorded[0];
  ASSERT_EQ(opened["event"], "shortcut-triggered-with-text") << recorded.dump();
  ASSERT_EQ(opened["payload"]["text"], selected);
  // Whether the selection can be replaced is known only to the accessibility reader.
  EXPECT_EQ(opened["payload"]["capture_method"], "accessibility");
  ASSERT_EQ(opened["payload"]["editable"], editable) << opened.dump();
  ASSERT_TRUE(eventually([] { return panel_visible() && panel_focused(); }));
  ASSERT_TRUE(eventually(
      [&] {
        return page(
                   "const first = document.querySelector('button[data-action-id]');"
                   "return [first && first.dataset.actionId, document.querySelector('textarea')?.value];") ==
               Json::array({"upper", selected});
      },
      20s));
  // Past the opening's 300 ms shield, as a person choosing an action would be.
  std::this_thread::sleep_for(500ms);
}

// Ctrl+1 in the open panel, until the run has ended; the pieces the page received.
Json run_first_action() {
  clear_events();
  xdotool("key ctrl+1");
  EXPECT_TRUE(eventually(
      [] {
        const Json chunks = chunks_in(events());
        return !chunks.empty() && chunks.back().value("done", false);
      },
      30s))
      << events().dump();
  // Its end reaches the page a moment before the bar takes the run down.
  EXPECT_TRUE(eventually(
      [] { return page("return document.querySelector('button[data-action-id]')?.disabled;") == false; }));
  return chunks_in(events());
}

TEST_F(Road, AnActionRunFromTheKeyboardReplacesTheSelection) {
  const std::string before = "Please say ", selected = "hello brave new world", after = " twice";
  const std::string result = "HELLO BRAVE NEW WORLD";
  const int start = static_cast<int>(before.size());
  ASSERT_NO_FATAL_FAILURE(open_on_selection(
      before + selected + after, {start, start + static_cast<int>(selected.size())}, selected, true));
  const std::size_t runs_before = g_service->received("/v1/run/upper").size();

  start_sampling_the_panel();
  const Json chunks = run_first_action();
  const Json samples = panel_samples();
  ASSERT_GE(chunks.size(), 3u) << chunks.dump();
  const std::string request_id = chunks[0].value("request_id", "");
  std::string streamed;
  for (std::size_t i = 0; i + 1 < chunks.size(); ++i) {
    EXPECT_EQ(chunks[i]["request_id"], request_id);
    EXPECT_EQ(chunks[i]["done"], false);
    streamed += chunks[i].value("token", "");
  }
  EXPECT_EQ(chunks.back(), (Json{{"cancelled", false}, {"done", true}, {"request_id", request_id}}));
  EXPECT_EQ(streamed, result);

  // One run of the first action, with the selection as its text.
  const auto runs = g_service->received("/v1/run/upper");
  ASSERT_EQ(runs.size(), runs_before + 1);
  EXPECT_EQ(Json::parse(runs.back().body, nullptr, false).value("text", ""), selected);

  // The editor grew with the pieces while the run lasted, and ends with the whole result.
  bool partial_while_streaming = false;
  for (const auto& s : samples) {
    const std::string value = s.value("value", "");
    partial_while_streaming |=
        s["streaming"] == true && !value.empty() && value.size() < result.size() && result.starts_with(value);
  }
  EXPECT_TRUE(partial_while_streaming) << samples.dump();
  ASSERT_TRUE(samples.is_array() && !samples.empty());
  EXPECT_EQ(page("return document.querySelector('textarea').value;"), result);

  Editor& editor = road::editor();
  xdotool("key ctrl+e");
  EXPECT_TRUE(eventually([] { return !panel_visible(); }, 15s));
  const std::string replaced = before + result + after;
  EXPECT_TRUE(eventually([&] { return editor.text() == replaced; }, 15s)) << editor.text();
  // Pasted once: nothing more arrives.
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(editor.text(), replaced);
  EXPECT_EQ(app().state<commands::PendingReplacement>().get(), std::nullopt);
}

// The panel open on `selected`, editable between `before` and `after` in the road editor, its first action
// run to `result`, and the panel's text area focused.
void run_on_selection(const std::string& before, const std::string& selected, const std::string& after,
                      const std::string& result) {
  const int start = static_cast<int>(before.size());
  ASSERT_NO_FATAL_FAILURE(open_on_selection(
      before + selected + after, {start, start + static_cast<int>(selected.size())}, selected, true));
  run_first_action();
  ASSERT_EQ(page("return document.querySelector('textarea').value;"), result);
  page("document.querySelector('textarea').focus(); return null;");
}

// After Ctrl+E: the panel closes and the road editor holds `replaced`.
void expect_replaced(const std::string& replaced) {
  EXPECT_TRUE(eventually([] { return !panel_visible(); }, 15s));
  EXPECT_TRUE(eventually([&] { return editor().text() == replaced; }, 15s)) << editor().text();
}

// Words typed at the end of the result and Ctrl+E pressed at once, well inside one typing pause: the
// source gets the text the panel shows, the typed words included.
TEST_F(Road, WordsTypedJustBeforeReplaceAreReplacedWithTheResult) {
  ASSERT_NO_FATAL_FAILURE(run_on_selection("say ", "quick words", " here", "QUICK WORDS"));
  // One run of xdotool: the keys follow each other by its 12 ms delay.
  xdotool("key ctrl+End space n o w ctrl+e");
  expect_replaced("say QUICK WORDS now here");
}

// Text selected inside the panel must not cost the source application its selection (on X, selecting
// takes PRIMARY, and editors drop their selection when they lose it): Replace still replaces it, once.
TEST_F(Road, ReplaceAfterSelectingInThePanelReplacesTheSourceSelection) {
  const std::string result = "TWO THREE";
  ASSERT_NO_FATAL_FAILURE(run_on_selection("one ", "two three", " four", result));

  // The whole result selected in the panel's editor, from the keyboard.
  xdotool("key ctrl+a");
  ASSERT_TRUE(eventually([&] {
    return page("const a = document.querySelector('textarea'); return a.selectionEnd - a.selectionStart;") ==
           static_cast<int>(result.size());
  }));
  std::this_thread::sleep_for(300ms);

  xdotool("key ctrl+e");
  expect_replaced("one TWO THREE four");
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(editor().text(), "one TWO THREE four");
}

// A read-only selection offers Copy & Close instead of Replace; the page writes the clipboard itself,
// through the web view's own clipboard.
TEST_F(Road, CopyAndCloseLeavesTheResultOnTheClipboard) {
  ASSERT_NO_FATAL_FAILURE(open_on_selection("copy these words", {5, 16}, "these words", false));
  const Json chunks = run_first_action();
  ASSERT_FALSE(chunks.empty());
  ASSERT_EQ(page("return document.querySelector('textarea').value;"), "THESE WORDS");

  xdotool("key ctrl+shift+c");
  EXPECT_TRUE(eventually([] { return !panel_visible(); }, 15s));
  EXPECT_TRUE(eventually([] { return shell::clipboard::read_text() == "THESE WORDS"; }, 5s))
      << shell::clipboard::read_text().value_or("(nothing)");
  // Only copied: the application keeps its text.
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(editor().text(), "copy these words");
}

}  // namespace
}  // namespace lexorin::road

int main(int argc, char** argv) {
  const std::string editor = lexorin::road::editor_argument(argc, argv, "road-run-and-replace <road-editor>");
  // The settings go into the data folder of the private desktop's run, never into a person's own.
  lexorin::road::require_private_desktop("tests/support/with-desktop");
  // The fake service lives as long as the process: the application ends it by exiting.
  auto* server = new ::devservice::Server();
  auto* service = new lexorin::devservice::ServiceApi();
  service->install(server->http());
  server->start();
  lexorin::road::g_service = service;
  lexorin::road::save_api_host(server->base());
  lexorin::road::run_tests(editor);
}
