// The shell with the application's real configuration and embedded pages, its
// plugins, states and dispatcher (no tray, no shortcut of its own), driven
// from the page of window "main". ctest runs each test in a process and on a
// private desktop of its own: some end the shell, some move its windows.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/assembly.hpp"
#include "app/dispatcher.hpp"
#include "lexorin/version.hpp"
#include "road_session.hpp"
#include "runtime/runtime.hpp"
#include "server.hpp"
#include "settings/settings.hpp"
#include "shell/app.hpp"
#include "shell/global_shortcut.hpp"
#include "shell/gtk/page_script.hpp"
#include "shell/main_thread.hpp"

namespace lexorin::road {
namespace {

// Values read back from the page compare by content: the page's own JSON conversion does not keep
// member order (the raw reply is checked for that).
using Value = nlohmann::json;
using Page = PageTest;

Value in_page(const std::string& body, const std::string& label = "main") { return Value(page(body, label)); }

// Sends one raw message through the page's channel; answers the parsed reply.
Value post(const std::string& message, const std::string& label = "main") {
  return in_page("return JSON.parse(await window.__LEXORIN__.post(" + Json(message).dump() + "));", label);
}
Value call(const std::string& cmd, const Json& args = Json::object(), const std::string& label = "main") {
  return Value(invoke(cmd, args, label));
}

Value err(const std::string& text) { return Value{{"err", text}}; }
Value ok(const Value& value) { return Value{{"ok", value}}; }

TEST_F(Page, LoadsIndexFromTheAssetTable) {
  const Value loaded = in_page(
      "const s = document.querySelector('script[type=module]');"
      "const css = document.querySelector('link[rel=stylesheet]');"
      "const get = async (u) => { const r = await fetch(u); return [r.status, await r.text()]; };"
      "const [rootStatus, root] = await get('/'); const [indexStatus, index] = await get('/index.html');"
      "const [missing] = await get('/assets/missing.js');"
      "const [escape] = await get('/../../../../etc/passwd');"
      "const [query, queried] = await get('/index.html?x=1#y');"
      "return { href: location.href, script: s?.src ?? '', css: css?.href ?? '', charset: "
      "document.characterSet,"
      " ran: typeof window.__LEXORIN_EVENT__ === 'function', label: window.__LEXORIN__.label,"
      " same: rootStatus === 200 && indexStatus === 200 && root === index, missing, escape,"
      " query: query === 200 && queried === index };");
  EXPECT_EQ(loaded.value("href", ""), "lexorin://localhost/index.html") << loaded;
  EXPECT_TRUE(loaded.value("script", "").starts_with("lexorin://localhost/assets/"))
      << "the script comes from the table: " << loaded;
  EXPECT_TRUE(loaded.value("css", "").starts_with("lexorin://localhost/assets/"))
      << "the stylesheet comes from the table: " << loaded;
  EXPECT_EQ(loaded.value("charset", ""), "UTF-8") << loaded;
  EXPECT_TRUE(loaded.value("ran", false)) << "the front end's script ran (its event sink is installed)";
  EXPECT_EQ(loaded.value("label", ""), "main") << "the channel names the window";
  EXPECT_TRUE(loaded.value("same", false)) << "\"/\" and \"/index.html\" give the same page";
  EXPECT_EQ(loaded.value("missing", 0), 404) << loaded;
  EXPECT_EQ(loaded.value("escape", 0), 404) << loaded;
  EXPECT_TRUE(loaded.value("query", false)) << "a query and a fragment are ignored";
  EXPECT_EQ(panel().is_visible(), false) << "window main stays hidden at start-up";
}

TEST_F(Page, GetSettingsAnswersTheDefaultsInOrderAndWritesNothing) {
  const auto file = shell::app_data_dir("app.lexorin.main") / "settings.json";
  EXPECT_EQ(call("get_settings"), ok(Value{{"api_host", settings::DEFAULT_API_HOST},
                                           {"appearance", "system"},
                                           {"global_shortcut", "CommandOrControl+Shift+E"}}));
  const Value raw =
      in_page("return await window.__LEXORIN__.post(JSON.stringify({cmd: 'get_settings', args: {}}));");
  ASSERT_TRUE(raw.is_string()) << raw;
  EXPECT_TRUE(raw.get<std::string>().starts_with("{\"ok\":{\"api_host\":"))
      << "members come in the order api_host, appearance, global_shortcut: " << raw;
  EXPECT_FALSE(std::filesystem::exists(file)) << "reading creates no settings file";
}

TEST_F(Page, RejectsMalformedCallsWithTheirReason) {
  struct Case {
    Value message;
    Value expected;
  };
  const std::vector<Case> cases = {
      {{{"cmd", "no_such_command"}, {"args", Value::object()}}, err("command no_such_command not found")},
      {{{"cmd", "Get_settings"}, {"args", Value::object()}}, err("command Get_settings not found")},
      {{{"cmd", "get_settings "}, {"args", Value::object()}}, err("command get_settings  not found")},
      {{{"cmd", "probe_keep"}, {"args", Value::object()}},
       err("invalid args `keep` for command `probe_keep`: command probe_keep missing required key keep")},
      {{{"cmd", "probe_keep"}, {"args", {{"keep", "yes"}}}},
       err("invalid args `keep` for command `probe_keep`: invalid type: expected a boolean")},
      {{{"cmd", "probe_keep"}, {"args", {{"keep", true}}}}, ok(true)},
      {{{"cmd", "plugin:window|set_position"}, {"args", {{"x", "left"}, {"y", 0}}}},
       err("invalid args `x` for command `plugin:window|set_position`: invalid type: expected a number")},
      {{{"cmd", "plugin:window|set_position"}, {"args", {{"x", 0}, {"y", 1e308}}}},
       err("invalid args `y` for command `plugin:window|set_position`: the position must be between "
           "-2147483647 and 2147483647")},
      {{{"cmd", "plugin:window|set_position"}, {"args", {{"x", -3e9}, {"y", 0}, {"logical", true}}}},
       err("invalid args `x` for command `plugin:window|set_position`: the position must be between "
           "-2147483647 and 2147483647")},
      {{{"cmd", "get_settings"}, {"args", Value::array()}}, err("invalid message: `args` must be an object")},
      {{{"args", Value::object()}}, err("invalid message: `cmd` must be a non-empty string")},
  };
  for (const auto& c : cases) EXPECT_EQ(post(c.message.dump()), c.expected) << "rejects " << c.message;

  // Nesting: 128 levels are read, anything deeper is refused unread (a deep value would exhaust
  // the stack where it is written out again).
  const auto nested = [](int levels) {
    return R"({"cmd":"get_settings","args":{"deep":)" + std::string(levels - 2, '[') +
           std::string(levels - 2, ']') + "}}";
  };
  EXPECT_TRUE(post(nested(128)).contains("ok")) << "a message 128 levels deep is read";
  for (const int levels : {129, 100000})
    EXPECT_EQ(post(nested(levels)), err("invalid message: nested more than 128 levels deep"))
        << "a message " << levels << " levels deep is refused";
  EXPECT_EQ(post("{nope"), err("invalid message: not a JSON text"));
}

// A window created at run time, hidden, once its page has loaded.
void create_hidden_window(const std::string& label, const std::string& title = "") {
  shell::WindowDefinition definition;
  definition.label = label;
  definition.url = "/";
  if (!title.empty()) definition.title = title;
  definition.visible = false;
  ASSERT_TRUE(app().create_window(definition).has_value()) << "window " << label << " is created";
  ASSERT_TRUE(page_ready(label)) << "the page of window " << label << " loads";
}

TEST_F(Page, TheCapabilityGrantsOperationsByWindowLabel) {
  // The capability's refusal of a logging operation leaves no trace: ctest fails on the marker.
  EXPECT_EQ(call("plugin:log|log", {{"level", "info"}, {"message", "PROBE-LOG-MARKER"}}),
            err("`log:log` is not allowed in window `main`"));
  EXPECT_EQ(call("plugin:window|set_title", {{"title", "changed"}}),
            err("`window:set_title` is not allowed in window `main`"));
  EXPECT_EQ(call("plugin:app|version"), ok(std::string(build::kVersion))) << "the version is granted";
  EXPECT_EQ(call("plugin:menu|new"), err("`menu:new` is not supported on this platform"))
      << "a granted operation without a body";

  // A page of a window whose label the capability does not name: commands only.
  ASSERT_NO_FATAL_FAILURE(create_hidden_window("other"));
  EXPECT_EQ(call("plugin:app|version", Json::object(), "other"),
            err("`app:version` is not allowed in window `other`"))
      << "other labels get no shell operation";
  EXPECT_TRUE(call("get_settings", Json::object(), "other").contains("ok"))
      << "other labels still reach the commands";

  ASSERT_NO_FATAL_FAILURE(create_hidden_window("settings", "Lexorin Settings"));
  EXPECT_EQ(call("plugin:window|is_visible", Json::object(), "settings"), ok(false))
      << "the settings window, created late, has the same grants";
  shell::WindowDefinition again;
  again.label = "settings";
  again.url = "/";
  again.visible = false;
  EXPECT_FALSE(app().create_window(again).has_value()) << "a second window with the same label is refused";
}

// The shipped build answers its own pages only: a page of the front end's development server is
// refused, commands and shell operations alike. A page is served at that address for the test; when
// another server holds the port already (a development server, this test in another run), its page
// is at that address all the same.
TEST_F(Page, TheShippedBuildRefusesThePagesOfTheDevelopmentServer) {
  std::unique_ptr<::devservice::Server> server;
  try {
    server = std::make_unique<::devservice::Server>(5173);
    server->http().Get("/index.html", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("<!doctype html><title>development server</title>", "text/html");
    });
    server->start();
  } catch (const std::exception&) {
    std::printf("port 5173 is taken: the page there stands in\n");
  }
  ASSERT_TRUE(call("get_settings").contains("ok")) << "the application's own page is answered";
  page("location.href = 'http://127.0.0.1:5173/index.html'; return null;");
  ASSERT_TRUE(eventually(
      [] {
        const auto at =
            shell::evaluate_in_page(panel(), "return location.origin + ' ' + document.readyState;");
        return at && *at == "http://127.0.0.1:5173 complete";
      },
      20s))
      << "the panel's page did not move to the development server's address";
  const std::string refusal = "calls are accepted only from the application's own pages";
  for (const std::string cmd : {"get_settings", "plugin:app|version"}) {
    const Value answer = in_page(
        "if (!window.__LEXORIN__) return 'no channel';"
        "return JSON.parse(await window.__LEXORIN__.post(JSON.stringify({cmd: " +
        Json(cmd).dump() + ", args: {}})));");
    EXPECT_EQ(answer, err(refusal)) << cmd;
  }
}

TEST_F(Page, EventsFromTheCoreReachThePageInOrder) {
  const Value listened = in_page(
      "window.__probeSeen = [];"
      "const previous = window.__LEXORIN_EVENT__;"
      "window.__LEXORIN_EVENT__ = (event, payload) => { window.__probeSeen.push([event, payload]);"
      " previous?.(event, payload); };"
      "return JSON.parse(await window.__LEXORIN__.post(JSON.stringify("
      "{cmd: 'plugin:event|listen', args: {event: 'probe-event'}})));");
  EXPECT_EQ(listened, ok(nullptr)) << "listen is answered";
  app().emit("probe-event", Json{{"n", 1}, {"text", "héllo \u2028 </script>"}});
  panel().emit("probe-event", Json{{"n", 2}});
  Value seen;
  eventually(
      [&] {
        seen = in_page("return window.__probeSeen;");
        return seen.size() >= 2;
      },
      2s);
  EXPECT_EQ(seen, Value::array({Value::array({"probe-event", {{"n", 1}, {"text", "héllo \u2028 </script>"}}}),
                                Value::array({"probe-event", {{"n", 2}}})}));
}

bool focused_soon(const shell::Window& window, bool want) {
  return eventually([&] { return window.is_focused().value_or(!want) == want; }, 2s);
}

TEST_F(Page, WindowOperationsFromThePage) {
  const Value sized = in_page(
      "const c = async (cmd, args) => JSON.parse(await window.__LEXORIN__.post(JSON.stringify({cmd, args})));"
      "const out = {};"
      "out.show = await c('plugin:window|show', {});"
      "out.size = await c('plugin:window|set_size', {width: 420, height: 260, logical: true});"
      "out.move = await c('plugin:window|set_position', {x: 100, y: 80, logical: false});"
      "for (let i = 0; i < 100; i++) { await new Promise(r => setTimeout(r, 20));"
      " const s = await c('plugin:window|outer_size', {}); if (s.ok?.width === 420) break; }"
      "out.outerSize = await c('plugin:window|outer_size', {});"
      "out.outerPosition = await c('plugin:window|outer_position', {});"
      "out.scale = await c('plugin:window|scale_factor', {});"
      "out.visible = await c('plugin:window|is_visible', {});"
      "out.monitors = await c('plugin:window|available_monitors', {});"
      "return out;");
  EXPECT_EQ(sized["outerSize"], ok(Value{{"width", 420}, {"height", 260}})) << "set_size (logical)";
  EXPECT_EQ(sized["outerPosition"], ok(Value{{"x", 100}, {"y", 80}})) << "set_position";
  EXPECT_EQ(sized["scale"], ok(1.0));
  EXPECT_EQ(sized["visible"], ok(true)) << "show";
  EXPECT_TRUE(sized["monitors"]["ok"].size() == 1 &&
              sized["monitors"]["ok"][0]["size"] == (Value{{"width", 1366}, {"height", 768}}))
      << "monitors in physical pixels: " << sized;

  // The window manager sees equal minimum and maximum sizes: the user cannot resize.
  const std::string hints = run_output("for w in $('" LEXORIN_FIND_WINDOW
                                       "' --name '^Lexorin$'); do xprop -id $w WM_NAME WM_NORMAL_HINTS; done "
                                       "2>/dev/null");
  EXPECT_NE(hints.find("program specified minimum size: 420 by 260"), std::string::npos) << hints;
  EXPECT_NE(hints.find("program specified maximum size: 420 by 260"), std::string::npos) << hints;

  const shell::Window window = panel();
  EXPECT_TRUE(window.set_focus().has_value());
  EXPECT_TRUE(focused_soon(window, true)) << "the window has the focus";
  // The user clicks into the panel: from now on it knows a real, ageing user time.
  EXPECT_EQ(std::system("xdotool mousemove 200 200 click 1"), 0);

  // Another application takes the focus by a real click, which gives it a newer user time than any
  // the panel has seen; hidden and shown again, the panel must still win the focus back.
  const int clicked = std::system(
      "xmessage -name probe-other -geometry 300x100+700+400 'other application' >/dev/null 2>&1 &"
      " for i in $(seq 1 100); do w=$('" LEXORIN_FIND_WINDOW
      "' --classname '^probe-other$' | head -n1);"
      " [ -n \"$w\" ] && break; sleep 0.05; done; [ -n \"$w\" ] && sleep 0.3 &&"
      " xdotool mousemove --window $w 20 20 click 1");
  EXPECT_EQ(clicked, 0) << "another application is clicked";
  EXPECT_TRUE(focused_soon(window, false)) << "the panel lost the focus";
  EXPECT_TRUE(window.hide().has_value() && window.is_visible() == false) << "hide";
  std::this_thread::sleep_for(200ms);
  EXPECT_TRUE(window.show().has_value() && window.set_focus().has_value()) << "show and focus again";
  EXPECT_TRUE(focused_soon(window, true)) << "a re-shown window gets the focus";

  // A close request (Alt+F4, the window manager) must not destroy the panel.
  EXPECT_TRUE(window.close().has_value());
  std::this_thread::sleep_for(200ms);
  const auto after = app().window("main");
  ASSERT_TRUE(after.has_value()) << "a closed panel is not destroyed";
  EXPECT_EQ(after->is_visible(), false) << "a closed panel is hidden";
  EXPECT_TRUE(after->show().has_value() && after->is_visible() == true) << "the closed panel shows again";
}

TEST_F(Page, CallsFromEachThreadRunOnTheMainThreadInCallOrder) {
  std::mutex m;
  std::vector<std::pair<int, int>> order;
  std::atomic<bool> values_returned{true};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) {
        const int seen = shell::call_on_main_thread([&, i] {
          std::lock_guard lock(m);
          order.emplace_back(t, i);
          return i;
        });
        if (seen != i) values_returned = false;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_TRUE(values_returned) << "call_on_main_thread returns the call's value";
  ASSERT_EQ(order.size(), 200u);
  std::map<int, int> next;
  for (auto [t, i] : order) EXPECT_EQ(next[t]++, i) << "thread " << t;
}

// The shortcut handler of the run; a test may set it before it presses a key.
std::function<void(const shell::AppHandle&, const shell::ShortcutEvent&)> g_on_shortcut;
std::mutex g_on_shortcut_mutex;

// The ending tests come last: nothing reaches a page after them.
TEST_F(Page, AnExitAskedByThePageWritesTheStores) {
  // Reading opens the store (as the setup step does); the exit writes it.
  ASSERT_TRUE(call("get_settings").contains("ok")) << "get_settings opens the store";
  const auto file = shell::app_data_dir("app.lexorin.main") / "settings.json";
  ASSERT_FALSE(std::filesystem::exists(file));
  // The loop ends at once, so nothing waits for the answer (nor for the script's own end).
  (void)shell::evaluate_in_page(
      panel(),
      "window.__LEXORIN__.post(JSON.stringify({cmd: 'plugin:process|exit', args: {code: 0}})); return true;");
  ASSERT_TRUE(wait_for_exit(20s)) << "the page's exit ends the shell";
  EXPECT_TRUE(std::filesystem::exists(file)) << "the store was written at exit";
}

TEST_F(Page, AnExitWhileAShortcutHandlerAsksTheMainThreadStillEnds) {
  // The handler runs on the shortcut's own thread and asks the main thread something, while the
  // main thread is stopping the plugins and waiting for that thread: the exit must still end.
  auto entered = std::make_shared<std::promise<void>>();
  {
    std::lock_guard lock(g_on_shortcut_mutex);
    g_on_shortcut = [entered](const shell::AppHandle& app, const shell::ShortcutEvent& event) {
      if (event.state != shell::ShortcutState::Pressed) return;
      entered->set_value();
      std::this_thread::sleep_for(300ms);
      if (auto window = app.window("main")) (void)window->is_visible();
    };
  }
  auto* shortcuts = app().plugin<shell::GlobalShortcutPlugin>();
  ASSERT_NE(shortcuts, nullptr);
  ASSERT_TRUE(shortcuts->register_shortcut("Control+Shift+F10").has_value());
  ASSERT_EQ(std::system("timeout 20 xdotool key ctrl+shift+F10"), 0);
  ASSERT_EQ(entered->get_future().wait_for(10s), std::future_status::ready) << "the handler runs";
  app().exit(0);
  EXPECT_TRUE(wait_for_exit(20s)) << "the exit ends";
}

// A command with a typed argument, beside the application's own.
runtime::Task<shell::CommandResult> probe_keep(shell::Json args) {
  LEX_TRY_ARG(keep, shell::args::boolean(args, "probe_keep", "keep"));
  co_return shell::Json(keep);
}

}  // namespace
}  // namespace lexorin::road

int main(int argc, char** argv) {
  using namespace lexorin;
  road::start_tests(argc, argv);
  shell::Builder builder;
  app::add_plugins(builder, [](const shell::AppHandle& app, const shell::ShortcutEvent& event) {
    std::function<void(const shell::AppHandle&, const shell::ShortcutEvent&)> handler;
    {
      std::lock_guard lock(road::g_on_shortcut_mutex);
      handler = road::g_on_shortcut;
    }
    if (handler) handler(app, event);
  });
  // The page reaches the application's states through its commands.
  if (auto states = app::manage_states(builder); !states) {
    std::fprintf(stderr, "%s\n", states.error().c_str());
    return 1;
  }
  builder.invoke_handler([](const shell::AppHandle& app, shell::InvokeRequest&& req) {
    if (req.command != "probe_keep") return app::dispatch_command(app, std::move(req));
    app.runtime().spawn([](shell::Json args, shell::Resolver resolver) -> runtime::Task<void> {
      resolver.answer(co_await road::probe_keep(std::move(args)));
    }(std::move(req.args), std::move(req.resolver)));
    return true;
  });
  return road::run_shell_tests(builder);
}
