// shell_probe <check>: starts the application's shell with its real
// configuration and pages, runs one check against the page of window "main"
// and exits 0 when it holds.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/assembly.hpp"
#include "app/dispatcher.hpp"
#include "app/run.hpp"
#include "app/store.hpp"
#include "lexorin/version.hpp"
#include "shell/global_shortcut.hpp"
#include "shell/page_script.hpp"
#include "shell/plugins.hpp"

namespace lexorin::generated {
shell::AssetTable embedded_assets();
}

namespace {

using namespace lexorin;
// Values read back from the page compare by content: the page's own JSON
// conversion does not keep member order (the raw reply is checked for that).
using Json = nlohmann::json;
using namespace std::chrono_literals;

struct Probe {
  shell::AppHandle app;
  int failures = 0;

  // Counts a failure and prints the value that was seen with it. The flush after each line keeps
  // the results so far visible if the process later hangs or is killed.
  void expect(bool ok, const std::string& what, const Json& seen = nullptr) {
    if (ok) {
      std::printf("ok   %s\n", what.c_str());
    } else {
      ++failures;
      std::printf("FAIL %s (seen: %s)\n", what.c_str(), seen.dump().c_str());
    }
    std::fflush(stdout);
  }

  // Runs an async function body in the page of `label`.
  Json page(const std::string& body, const std::string& label = "main") {
    auto window = app.window(label);
    // Failures to reach the page become ordinary values. They differ from the {"ok": ...} and
    // {"err": ...} replies that the checks expect, so the reason lands in the FAIL line.
    if (!window) return Json{{"probe_error", "no window " + label}};
    auto result = shell::evaluate_in_page(*window, body);
    if (!result) return Json{{"probe_error", result.error()}};
    return *result;
  }

  // Sends one raw message through the page's channel; answers the parsed reply.
  Json post(const Json& message, const std::string& label = "main") {
    // The inner dump gives the message's JSON text, the outer one quotes it as a JavaScript
    // string. The reply is parsed in the page, so its member order is lost on the way back; checks
    // that care about the order or need malformed text call page() directly.
    return page("return JSON.parse(await window.__LEXORIN__.post(" + Json(message.dump()).dump() + "));",
                label);
  }
  Json call(const std::string& cmd, const Json& args = Json::object(), const std::string& label = "main") {
    return post(Json{{"cmd", cmd}, {"args", args}}, label);
  }

  // Up to 300 tries, 50 ms apart: about 15 s besides the evaluations. The label is a parameter
  // because `capability` also waits for windows it creates itself. A window that cannot be reached
  // yet counts as not ready.
  bool wait_for_page(const std::string& label) {
    for (int i = 0; i < 300; ++i) {
      const Json ready = page(
          "return document.readyState === 'complete' && !!window.__LEXORIN__ &&"
          " typeof window.__LEXORIN_EVENT__ === 'function';",
          label);
      if (ready == true) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }
};

// The two shapes of a reply: an object with the single member "err" or "ok". A command without a
// result answers ok(nullptr), which is {"ok":null}.
Json err(const std::string& text) { return Json{{"err", text}}; }
Json ok(const Json& value) { return Json{{"ok", value}}; }

void page_loads(Probe& p) {
  // One script collects everything and the expectations below read from its result. The browser
  // resolves the ".." segments before it sends the request, so `escape` asks for /etc/passwd, a
  // path the asset table does not have.
  const Json page = p.page(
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
  // value() with a default lets a probe_error object fail each expectation below in the normal
  // way, with its text printed, where reading a missing member would not.
  p.expect(page.value("href", "") == "lexorin://localhost/index.html", "window main loads index.html", page);
  p.expect(page.value("script", "").starts_with("lexorin://localhost/assets/"),
           "the script comes from the table", page);
  p.expect(page.value("css", "").starts_with("lexorin://localhost/assets/"),
           "the stylesheet comes from the table", page);
  p.expect(page.value("charset", "") == "UTF-8", "the page is read as UTF-8", page);
  p.expect(page.value("ran", false), "the front end's script ran (its event sink is installed)", page);
  p.expect(page.value("label", "") == "main", "the channel names the window", page);
  p.expect(page.value("same", false), "\"/\" and \"/index.html\" give the same page", page);
  p.expect(page.value("missing", 0) == 404 && page.value("escape", 0) == 404, "unknown paths answer 404",
           page);
  p.expect(page.value("query", false), "a query and a fragment are ignored", page);
  // is_visible() can fail as well as answer false. An error counts as a failure here, not as
  // hidden.
  const auto visible = p.app.window("main")->is_visible();
  p.expect(visible && !*visible, "window main stays hidden at start-up");
}

void get_settings_defaults(Probe& p) {
  // Needs a data folder with no settings.json in it: the last expectation of this check fails if
  // an earlier run left one.
  const auto file = shell::app_data_dir("app.lexorin.main") / "settings.json";
  const Json reply = p.call("get_settings");
  p.expect(reply == ok(Json{{"api_host", store::DEFAULT_API_HOST},
                            {"appearance", "system"},
                            {"global_shortcut", "CommandOrControl+Shift+E"}}),
           "get_settings answers the defaults", reply);
  // Takes the reply as unparsed text, because post() would parse it in the page and lose the order
  // of the members.
  const Json raw =
      p.page("return await window.__LEXORIN__.post(JSON.stringify({cmd: 'get_settings', args: {}}));");
  p.expect(raw.is_string() && raw.get<std::string>().find("{\"ok\":{\"api_host\":") == 0,
           "members come in the order api_host, appearance, global_shortcut", raw);
  // The application is still running here. The store is written on the way out, which
  // exit_writes_stores tests.
  p.expect(!std::filesystem::exists(file), "reading creates no settings file");
}

void rejected_calls(Probe& p) {
  struct Case {
    Json message;
    Json expected;
  };
  // Replies are compared whole, down to the two spaces after "get_settings " with its trailing
  // blank. One case is accepted on purpose: probe_keep with a boolean answers ok(true), which
  // shows that the two refusals before it are due to the argument. For the positions, 1e308 and
  // -3e9 lie outside plus or minus 2147483647, with and without `logical`.
  const std::vector<Case> cases = {
      {{{"cmd", "no_such_command"}, {"args", Json::object()}}, err("command no_such_command not found")},
      {{{"cmd", "Get_settings"}, {"args", Json::object()}}, err("command Get_settings not found")},
      {{{"cmd", "get_settings "}, {"args", Json::object()}}, err("command get_settings  not found")},
      {{{"cmd", "probe_keep"}, {"args", Json::object()}},
       err("invalid args `keep` for command `probe_keep`: command probe_keep missing required key keep")},
      {{{"cmd", "probe_keep"}, {"args", {{"keep", "yes"}}}},
       err("invalid args `keep` for command `probe_keep`: invalid type: expected a boolean")},
      {{{"cmd", "probe_keep"}, {"args", {{"keep", true}}}}, ok(true)},
      {{{"cmd", "plugin:window|set_position"}, {"args", {{"x", "left"}, {"y", 0}}}},
       err("invalid args `x` for command `plugin:window|set_position`: invalid type: expected a number")},
      {{{"cmd", "plugin:window|set_position"}, {"args", {{"x", 0}, {"y", 1e308}}}},
       err("invalid args `y` for command `plugin:window|set_position`: the position must be between "
           "-2147483647 "
           "and 2147483647")},
      {{{"cmd", "plugin:window|set_position"}, {"args", {{"x", -3e9}, {"y", 0}, {"logical", true}}}},
       err("invalid args `x` for command `plugin:window|set_position`: the position must be between "
           "-2147483647 "
           "and 2147483647")},
      {{{"cmd", "get_settings"}, {"args", Json::array()}}, err("invalid message: `args` must be an object")},
      {{{"args", Json::object()}}, err("invalid message: `cmd` must be a non-empty string")},
  };
  for (const auto& c : cases) {
    const Json reply = p.post(c.message);
    p.expect(reply == c.expected, "rejects " + c.message.dump(), reply);
  }
  // Nesting: 128 levels are read, anything deeper is refused unread (a deep value would exhaust
  // the stack where it is written out again).
  const auto nested = [](int levels) {
    // The message object and its args object are two levels, so 128 levels take 126 opening
    // brackets and 126 closing ones. `levels` must be at least 2. The text is put together by hand
    // because dumping a Json value nested 100000 deep would itself recurse that far.
    return R"({"cmd":"get_settings","args":{"deep":)" + std::string(levels - 2, '[') +
           std::string(levels - 2, ']') + "}}";
  };
  // 128 and 129 sit on the two sides of the limit; 100000 is the depth at which reading the value
  // could exhaust the stack.
  for (const auto& [levels, expected] : {std::pair{128, Json{{"ok", nullptr}}}, std::pair{129, Json(nullptr)},
                                         std::pair{100000, Json(nullptr)}}) {
    const Json reply =
        p.page("return JSON.parse(await window.__LEXORIN__.post(" + Json(nested(levels)).dump() + "));");
    if (levels == 128)
      p.expect(reply.contains("ok"), "a message 128 levels deep is read", reply);
    else
      p.expect(reply == err("invalid message: nested more than 128 levels deep"),
               "a message " + std::to_string(levels) + " levels deep is refused", reply);
  }
  // Written out in the script, since post() dumps a Json value and could not send broken text.
  const Json not_json = p.page("return JSON.parse(await window.__LEXORIN__.post('{nope'));");
  p.expect(not_json == err("invalid message: not a JSON text"), "a message that is not JSON is rejected",
           not_json);
}

void capability(Probe& p) {
  // The error names the permission, not the command: "plugin:log|log" is reported as `log:log`.
  const Json logged = p.call("plugin:log|log", {{"level", "info"}, {"message", "PROBE-LOG-MARKER"}});
  p.expect(logged == err("`log:log` is not allowed in window `main`"), "a logging operation is rejected",
           logged);
  const Json title = p.call("plugin:window|set_title", {{"title", "changed"}});
  p.expect(title == err("`window:set_title` is not allowed in window `main`"), "set_title is rejected",
           title);
  const Json version = p.call("plugin:app|version");
  p.expect(version == ok(build::kVersion), "the version is granted", version);
  // A different refusal from the two above: this operation passes the capability and then turns
  // out to have no implementation, so the text must say "not supported" and not "not allowed".
  const Json menu = p.call("plugin:menu|new");
  p.expect(menu == err("`menu:new` is not supported on this platform"), "a granted operation without a body",
           menu);

  // A page of a window whose label the capability does not name: commands only.
  shell::WindowDefinition other;
  // "/" gives the same page as window main, so the label is the difference that matters for the
  // grants.
  other.label = "other";
  other.url = "/";
  other.visible = false;
  p.expect(p.app.create_window(other).has_value(), "a window is created at run time");
  p.expect(p.wait_for_page("other"), "its page loads");
  const Json denied = p.call("plugin:app|version", Json::object(), "other");
  p.expect(denied == err("`app:version` is not allowed in window `other`"),
           "other labels get no shell operation", denied);
  // The same page that was just refused app:version gets an answer here, so the refusal came from
  // the capability and not from a broken channel.
  const Json command = p.call("get_settings", Json::object(), "other");
  p.expect(command.contains("ok"), "other labels still reach the commands", command);

  shell::WindowDefinition settings;
  settings.label = "settings";
  settings.url = "/";
  settings.title = "Lexorin Settings";
  settings.visible = false;
  p.expect(p.app.create_window(settings).has_value(), "the settings window is created late");
  p.expect(p.wait_for_page("settings"), "its page loads");
  const Json hidden = p.call("plugin:window|is_visible", Json::object(), "settings");
  p.expect(hidden == ok(false), "the settings window has the same grants", hidden);
  // The first settings window still exists, hidden, so its label is taken.
  p.expect(!p.app.create_window(settings).has_value(), "a second window with the same label is refused");
}

void events(Probe& p) {
  // Recording and listening are both in place before the first emit; an event sent earlier could
  // be missed. The previous function is still called, so the front end keeps receiving its events.
  const Json listened = p.page(
      "window.__probeSeen = [];"
      "const previous = window.__LEXORIN_EVENT__;"
      "window.__LEXORIN_EVENT__ = (event, payload) => { window.__probeSeen.push([event, payload]);"
      " previous?.(event, payload); };"
      "return JSON.parse(await window.__LEXORIN__.post(JSON.stringify("
      "{cmd: 'plugin:event|listen', args: {event: 'probe-event'}})));");
  p.expect(listened == ok(nullptr), "listen is answered", listened);
  // The text holds what is easily damaged when a payload is passed into a page as script: a letter
  // outside ASCII, the line separator U+2028, which older JavaScript did not allow in string
  // literals, and a closing script tag.
  p.app.emit("probe-event", Json{{"n", 1}, {"text", "héllo \u2028 </script>"}});
  // The first event goes out through the application and this one through the window. The page
  // must see both, in the order they were sent.
  p.app.window("main")->emit("probe-event", Json{{"n", 2}});
  Json seen;
  for (int i = 0; i < 100; ++i) {
    seen = p.page("return window.__probeSeen;");
    // Delivery is not immediate, so this polls for about 2 s. A probe_error object has one member
    // and therefore does not end the loop early.
    if (seen.size() >= 2) break;
    std::this_thread::sleep_for(20ms);
  }
  p.expect(seen == Json::array({Json::array({"probe-event", {{"n", 1}, {"text", "héllo \u2028 </script>"}}}),
                                Json::array({"probe-event", {{"n", 2}}})}),
           "events from the core reach the page in order", seen);
}

void window_operations(Probe& p) {
  auto window = *p.app.window("main");
  // Depends on the display: the expectations below want one monitor of 1366 by 768 and a scale
  // factor of 1, where 420 by 260 logical is the same in physical pixels. A resize takes effect
  // some time after its answer, so the script polls the outer width for up to 2 s before it reads
  // the final values.
  const Json sized = p.page(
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
  p.expect(sized["outerSize"] == ok(Json{{"width", 420}, {"height", 260}}),
           "set_size (logical) and outer_size", sized);
  p.expect(sized["outerPosition"] == ok(Json{{"x", 100}, {"y", 80}}), "set_position and outer_position",
           sized);
  p.expect(sized["scale"] == ok(1.0), "scale factor", sized);
  p.expect(sized["visible"] == ok(true), "show", sized);
  p.expect(sized["monitors"]["ok"].size() == 1 &&
               sized["monitors"]["ok"][0]["size"] == Json{{"width", 1366}, {"height", 768}},
           "monitors in physical pixels", sized);

  // The window manager sees equal minimum and maximum sizes: the user cannot resize.
  std::string hints;
  // A search by title can return several windows, so xprop runs on each and the output is
  // collected in one string. If the pipe cannot be opened the string stays empty and the
  // expectation fails.
  if (FILE* pipe =
          ::popen("for w in $(xdotool search --name '^Lexorin$'); do xprop -id $w WM_NAME WM_NORMAL_HINTS;"
                  " done 2>/dev/null",
                  "r")) {
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) hints += buffer;
    ::pclose(pipe);
  }
  p.expect(hints.find("program specified minimum size: 420 by 260") != std::string::npos &&
               hints.find("program specified maximum size: 420 by 260") != std::string::npos,
           "the panel's size hints pin it at the size the program set", hints);

  // The focus changes some time after a request, so this polls for about 2 s. An error is replaced
  // by the opposite of `want`: when waiting for false it reads as true, and the loop goes on
  // instead of succeeding by mistake.
  auto focused_soon = [](const shell::Window& w, bool want) {
    for (int i = 0; i < 100; ++i) {
      if (w.is_focused().value_or(!want) == want) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  };
  p.expect(window.set_focus().has_value(), "set_focus answers");
  p.expect(focused_soon(window, true), "the window has the focus");
  // The user clicks into the panel: from now on it knows a real, ageing user time.
  p.expect(std::system("xdotool mousemove 200 200 click 1") == 0, "a click into the panel");

  // Another application takes the focus by a real click, which gives it a
  // newer user time than any the panel has seen; hidden and shown again, the
  // panel must still win the focus back.
  const int clicked = std::system(
      "xmessage -name probe-other -geometry 300x100+700+400 'other application' >/dev/null 2>&1 &"
      " for i in $(seq 1 100); do w=$(xdotool search --classname '^probe-other$' | head -n1);"
      " [ -n \"$w\" ] && break; sleep 0.05; done; [ -n \"$w\" ] && sleep 0.3 &&"
      " xdotool mousemove --window $w 20 20 click 1");
  // The script waits up to 5 s for the other window and ends with a non-zero status if it does not
  // appear. That window is placed at 700,400, clear of the panel, which covers 100 to 520 across
  // and 80 to 340 down, so the click cannot land on the panel.
  p.expect(clicked == 0, "another application is clicked");
  p.expect(focused_soon(window, false), "the panel lost the focus");
  // Comparing the result with false also fails on an error, as a result holding an error does not
  // equal a value.
  p.expect(window.hide().has_value() && window.is_visible() == false, "hide");
  // Leaves the window manager time to deal with the hiding before the window is shown again.
  std::this_thread::sleep_for(200ms);
  p.expect(window.show().has_value() && window.set_focus().has_value(), "show and focus again");
  p.expect(focused_soon(window, true), "a re-shown window gets the focus");

  // A close request (Alt+F4, the window manager) must not destroy the panel.
  p.expect(window.close().has_value(), "close answers");
  std::this_thread::sleep_for(200ms);
  // The window is looked up afresh after the pause: the lookup has to find it still registered
  // under its label, and hidden.
  const auto after = p.app.window("main");
  p.expect(after.has_value() && after->is_visible() == false, "a closed panel is hidden, not destroyed");
  p.expect(after.has_value() && after->show().has_value() && after->is_visible() == true,
           "the closed panel shows again");
}

// Four threads make 50 calls each, and each call records its thread and number while it runs on
// the main thread. Calls from different threads may mix freely; the order within one thread is
// what is tested.
void main_thread_order(Probe& p) {
  std::mutex m;
  std::vector<std::pair<int, int>> order;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) {
        // The call blocks until the main thread has run it and handed back the value. That is why
        // the lambda may refer to locals of this thread.
        const int seen = shell::call_on_main_thread([&, i] {
          std::lock_guard lock(m);
          order.emplace_back(t, i);
          return i;
        });
        if (seen != i) p.expect(false, "call_on_main_thread returns the call's value");
      }
    });
  for (auto& t : threads) t.join();
  // A missing entry starts at 0, so `next` holds the number each thread must show next. The
  // sequence (2,0) (0,0) (2,1) passes, while (2,1) before (2,0) fails. The size test catches lost
  // or doubled calls.
  std::map<int, int> next;
  bool in_order = order.size() == 200;
  for (auto [t, i] : order) in_order = in_order && next[t]++ == i;
  p.expect(in_order, "calls from each thread run on the main thread in call order");
}

// This only sets the exit going. The file can be looked for once the loop has ended, so main does
// that after run() returns.
void exit_writes_stores(Probe& p) {
  // The page asks to exit; the store plugin writes settings.json on the way out.
  // Reading opens the store (as the setup step does); the exit writes it.
  p.expect(p.call("get_settings").contains("ok"), "get_settings opens the store");
  // The loop ends at once, so nothing waits for the answer.
  const Json sent = p.page(
      "window.__LEXORIN__.post(JSON.stringify({cmd: 'plugin:process|exit', args: {code: 0}})); return true;");
  (void)sent;
}

// The shortcut handler of the run; a check may set it before it presses a key.
std::function<void(const shell::AppHandle&, const shell::ShortcutEvent&)> g_on_shortcut;
// The driver thread sets the handler while the shortcut's thread may read it, so both sides take
// this lock.
std::mutex g_on_shortcut_mutex;

void exit_during_shortcut(Probe& p) {
  // The handler runs on the shortcut's own thread and asks the main thread something, while the
  // main thread is stopping the plugins and waiting for that thread: the exit must still end.
  auto entered = std::make_shared<std::promise<void>>();
  {
    std::lock_guard lock(g_on_shortcut_mutex);
    // The handler owns a share of the promise, because it can still be in its sleep when this
    // check returns and its locals are gone.
    g_on_shortcut = [entered](const shell::AppHandle& app, const shell::ShortcutEvent& event) {
      // The release of the key is reported too, and setting the promise a second time would throw.
      if (event.state != shell::ShortcutState::Pressed) return;
      // Signals before the sleep, so the driver can ask for the exit while this thread is still
      // busy. The 300 ms give the main thread time to start stopping the plugins, and the question
      // to the window then falls into that phase.
      entered->set_value();
      std::this_thread::sleep_for(300ms);
      if (auto window = app.window("main")) (void)window->is_visible();
    };
  }
  auto* shortcuts = p.app.plugin<shell::GlobalShortcutPlugin>();
  p.expect(shortcuts && shortcuts->register_shortcut("Control+Shift+F10").has_value(),
           "the shortcut is registered");
  // The timeout turns a hanging xdotool into a failed expectation after 20 s.
  p.expect(std::system("timeout 20 xdotool key ctrl+shift+F10") == 0, "the shortcut is pressed");
  p.expect(entered->get_future().wait_for(10s) == std::future_status::ready, "the handler runs");
  p.app.exit(0);
}

// A check must be entered here to be reachable: main looks the argument up in this map and prints
// its keys as the usage text.
const std::map<std::string, std::function<void(Probe&)>> kChecks = {
    {"exit_during_shortcut", exit_during_shortcut},
    {"page_loads", page_loads},
    {"get_settings_defaults", get_settings_defaults},
    {"rejected_calls", rejected_calls},
    {"capability", capability},
    {"events", events},
    {"window_operations", window_operations},
    {"main_thread_order", main_thread_order},
    {"exit_writes_stores", exit_writes_stores},
};

// `args` is taken by value so that the coroutine's frame owns it. A reference could outlive the
// caller's object once the coroutine is suspended.
runtime::Task<shell::CommandResult> probe_keep(shell::Json args) {
  LEX_TRY_ARG(keep, shell::args::boolean(args, "probe_keep", "keep"));
  co_return shell::Json(keep);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || !kChecks.contains(argv[1])) {
    std::fprintf(stderr, "usage: shell_probe <check>\n");
    for (const auto& [name, check] : kChecks) std::fprintf(stderr, "  %s\n", name.c_str());
    return 2;
  }
  const std::string check = argv[1];
  shell::Builder builder;
  // The plugins get their handler before any check has run, so this one looks up the current
  // g_on_shortcut at each event.
  app::add_plugins(builder, [](const shell::AppHandle& app, const shell::ShortcutEvent& event) {
    std::function<void(const shell::AppHandle&, const shell::ShortcutEvent&)> handler;
    {
      std::lock_guard lock(g_on_shortcut_mutex);
      // Copied under the lock and called after it is given up, so a handler that sleeps does not
      // block a thread that wants to set a new one. Without a handler the event is dropped.
      handler = g_on_shortcut;
    }
    if (handler) handler(app, event);
  });
  // The page reaches the application's states through its commands.
  if (auto states = app::manage_states(builder); !states) {
    std::fprintf(stderr, "%s\n", states.error().c_str());
    return 1;
  }
  // The application's dispatcher, plus one command with a typed argument.
  builder.invoke_handler([](const shell::AppHandle& app, shell::InvokeRequest&& req) {
    if (req.command != "probe_keep") return app::dispatch_command(app, std::move(req));
    // The lambda captures nothing and takes what it needs as parameters, which are kept in the
    // coroutine's frame. Captures would belong to the temporary lambda object and be gone when the
    // coroutine resumes. The page gets its answer later, through the resolver.
    app.runtime().spawn([](shell::Json args, shell::Resolver resolver) -> runtime::Task<void> {
      resolver.answer(co_await probe_keep(std::move(args)));
    }(std::move(req.args), std::move(req.resolver)));
    return true;
  });
  std::thread driver;
  std::atomic<int> failures{0};
  builder.setup([&](const shell::AppHandle& app) -> std::expected<void, std::string> {
    // Setup returns at once and the check goes on in its own thread, since it waits for answers
    // that need the main loop. main joins the thread before `failures` goes out of scope.
    driver = std::thread([app, check, &failures] {
      Probe probe{app};
      if (!probe.wait_for_page("main")) {
        probe.expect(false, "the page of window main loads");
      } else {
        kChecks.at(check)(probe);
      }
      failures = probe.failures;
      // exit_writes_stores leaves the exit to the page's own request, which is what it tests. If
      // an expectation failed, that request may not have been made, so the driver ends the run
      // itself instead of leaving the loop running.
      if (check != "exit_writes_stores" || probe.failures > 0) app.exit(probe.failures > 0 ? 1 : 0);
    });
    return {};
  });
  auto status = builder.run(app::build_context(generated::embedded_assets()));
  // The join makes the count in `failures` final before it is read. There is no thread to join if
  // the run failed before setup.
  if (driver.joinable()) driver.join();
  if (!status) {
    std::fprintf(stderr, "the shell did not run: %s\n", status.error().c_str());
    return 1;
  }
  // The second half of that check: run() has returned, so the plugins have had their chance to
  // write. It is skipped after a failure, when the store may not have been opened.
  if (check == "exit_writes_stores" && failures == 0) {
    const auto file = shell::app_data_dir("app.lexorin.main") / "settings.json";
    const bool written = std::filesystem::exists(file);
    std::printf("%s the store was written at exit\n", written ? "ok  " : "FAIL");
    if (!written) return 1;
  }
  // Any failed expectation gives 1; otherwise the exit status of the shell is passed on.
  return failures > 0 ? 1 : *status;
}
