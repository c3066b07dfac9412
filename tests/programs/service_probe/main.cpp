// service_probe <check>: starts the application's shell with its real pages
// and the service states, points `api_host` at a fake service on 127.0.0.1,
// runs one check from the page of window "main" and exits 0 when it holds.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include "app/dispatcher.hpp"
#include "app/run.hpp"
#include "auth/auth_state.hpp"
#include "commands/states.hpp"
#include "llm/llm_client.hpp"
#include "service_api.hpp"
#include "settings/settings.hpp"
#include "shell/gtk/page_script.hpp"
#include "shell/gtk/plugins.hpp"

namespace lexorin::generated {
shell::AssetTable embedded_assets();
}

namespace {

using namespace lexorin;
using shell::Json;
using namespace std::chrono_literals;

// One Probe lives on the driver thread for the length of a check. Its failures count is a plain
// int because the checks here run on that one thread; main's atomic gets the value at the end.
struct Probe {
  shell::AppHandle app;
  devservice::ServiceApi& api;
  int failures = 0;

  void expect(bool ok, const std::string& what, const Json& seen = nullptr) {
    // Both formats get the same two arguments. printf ignores surplus ones, so the "ok" format
    // prints the description and drops the seen value.
    std::printf(ok ? "ok   %s\n" : "FAIL %s (seen: %s)\n", what.c_str(), seen.dump().c_str());
    std::fflush(stdout);
    if (!ok) ++failures;
  }

  // Runs `body` as an async function in the page and waits for its result. A missing window or a
  // failed evaluation comes back as a {"probe_error": ...} object, which matches none of the
  // expected answers and so shows up in the FAIL line with its reason.
  Json page(const std::string& body) {
    auto window = app.window("main");
    if (!window) return Json{{"probe_error", "no window main"}};
    auto result = shell::evaluate_in_page(*window, body);
    if (!result) return Json{{"probe_error", result.error()}};
    return *result;
  }

  // The answer exactly as the page received it: its members keep their order.
  Json call(const std::string& cmd, const Json& args = Json::object()) {
    // The message is encoded twice: the inner dump makes the JSON text that the channel takes, the
    // outer one turns that text into a quoted JavaScript string literal. {"cmd":"x"} becomes
    // "{\"cmd\":\"x\"}" in the script.
    const Json message = {{"cmd", cmd}, {"args", args}};
    const Json text = page("return await window.__LEXORIN__.post(" + Json(message.dump()).dump() + ");");
    // Anything but a string is the probe_error object from page(), passed on so that the caller's
    // expectation prints it.
    if (!text.is_string()) return text;
    // With exceptions switched off, a malformed reply gives a discarded value and a failed
    // expectation. A throw would leave the driver thread's function and terminate the process.
    return Json::parse(text.get<std::string>(), nullptr, false);
  }

  // Polls up to 300 times with 50 ms between tries, so about 15 s plus the time of the
  // evaluations. A probe_error does not equal true and counts as "not yet". The event function
  // must exist before a check starts, since listen_for_chunks wraps the one it finds.
  bool wait_for_page() {
    for (int i = 0; i < 300; ++i) {
      if (page("return document.readyState === 'complete' && !!window.__LEXORIN__ &&"
               " typeof window.__LEXORIN_EVENT__ === 'function';") == true)
        return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

  // Keeps every "llm-chunk" payload that reaches the page, in arrival order.
  void listen_for_chunks() {
    // The wrapper records the chunk and then calls the previous function, so the page's own
    // handling goes on. This has to be finished before a stream is started, or its first pieces
    // could pass unrecorded.
    const Json listened = page(
        "window.__chunks = [];"
        "const previous = window.__LEXORIN_EVENT__;"
        "window.__LEXORIN_EVENT__ = (event, payload) => {"
        " if (event === 'llm-chunk') window.__chunks.push(payload); previous?.(event, payload); };"
        "return JSON.parse(await window.__LEXORIN__.post(JSON.stringify("
        "{cmd: 'plugin:event|listen', args: {event: 'llm-chunk'}})));");
    expect(listened == Json{{"ok", nullptr}}, "the page listens for llm-chunk", listened);
  }

  // The payloads of one request that reached the page, once one says "done".
  Json chunks_of(const std::string& request_id, std::size_t at_least = 0) {
    // Polls up to 500 times, 20 ms apart, about 10 s. With at_least above 0 it also returns once
    // that many payloads are there, which a check needs while the stream is still open. On a
    // timeout the last list seen is returned, so the expectation fails and shows what did arrive.
    Json mine = Json::array();
    for (int i = 0; i < 500; ++i) {
      // The page filters by request id and answers with text, because its conversion of values
      // does not keep member order.
      const Json text = page("return JSON.stringify(window.__chunks.filter(c => c.request_id === " +
                             Json(request_id).dump() + "));");
      mine = text.is_string() ? Json::parse(text.get<std::string>(), nullptr, false) : text;
      const bool done = mine.is_array() && !mine.empty() && mine.back().value("done", false);
      if (done || (at_least > 0 && mine.is_array() && mine.size() >= at_least)) break;
      std::this_thread::sleep_for(20ms);
    }
    return mine;
  }
};

// The expected payload of a piece that is not the last. The closing payload differs: it has "done"
// true and a "cancelled" member instead of "token".
Json piece(const std::string& id, const std::string& token) {
  return {{"done", false}, {"request_id", id}, {"token", token}};
}

void calls_from_the_page(Probe& p) {
  const Json actions = p.call("get_actions");
  // Compared as text, so the order of the actions and of key, label and icon inside each one
  // counts too.
  p.expect(actions.dump() == R"({"ok":[{"key":"upper","label":"Upper case","icon":"text_increase"},)"
                             R"({"key":"title","label":"Title case","icon":"title"},)"
                             R"({"key":"reverse","label":"Reverse words","icon":"swap_horiz"}]})",
           "get_actions answers the service's actions", actions);
  const Json flags = p.call("get_feature_flags");
  p.expect(flags.contains("ok") && flags["ok"].is_object(), "get_feature_flags answers an object", flags);
  // What is sent is not what arrives: report_os is gone from the expected body and client_os with
  // "linux" stands in its place, while b passes through unchanged.
  const Json tracked =
      p.call("track_analytics_event", {{"event", "probe"}, {"data", {{"report_os", true}, {"b", 1}}}});
  p.expect(tracked == Json{{"ok", nullptr}}, "track_analytics_event answers null", tracked);
  // The command's null answer does not show that the request has reached the service, hence the
  // wait of up to 10 s. The test of `arrived` also keeps at(0) from being called on an empty list.
  const bool arrived = p.api.wait_for("/v1/analytics/track", 1, 10s);
  const auto received = p.api.received("/v1/analytics/track");
  p.expect(arrived && received.at(0).body == R"({"data":{"b":1,"client_os":"linux"},"event":"probe"})",
           "the event reaches the service", arrived ? Json(received.at(0).body) : Json(nullptr));
  const Json refused = p.call("stream_llm_action", {{"text", "t"}, {"action", "upper"}});
  p.expect(refused.contains("err"), "a stream without requestId is refused", refused);
}

void stream_reaches_the_page(Probe& p) {
  p.listen_for_chunks();
  const Json started = p.call("stream_llm_action", {{"text", "hello wide world"},
                                                    {"action", "upper"},
                                                    {"requestId", "req-1"},
                                                    {"options", {{"anything", true}}}});
  p.expect(started == Json{{"ok", nullptr}}, "stream_llm_action answers null at once", started);
  // No reply is scripted here, so the fake service's own answer to "upper" is used: "hello wide
  // world" comes back as three pieces, the first two with their trailing space, then the end with
  // cancelled false.
  const Json chunks = p.chunks_of("req-1");
  p.expect(chunks == Json::array({piece("req-1", "HELLO "),
                                  piece("req-1", "WIDE "),
                                  piece("req-1", "WORLD"),
                                  {{"cancelled", false}, {"done", true}, {"request_id", "req-1"}}}),
           "the pieces and the end reach the page in order", chunks);
}

void cancel_from_the_page(Probe& p) {
  using devservice::Piece;
  // The second piece is held back until release() below, which fixes the order of events without
  // relying on timing.
  p.api.script("/v1/run/held", {devservice::Reply{200,
                                                  {{"Content-Type", "text/event-stream"}},
                                                  {Piece{devservice::sse_event("first")},
                                                   Piece{devservice::sse_event("second"), 30ms, true},
                                                   Piece{"data: [DONE]\n\n"}}}});
  p.listen_for_chunks();
  p.call("stream_llm_action", {{"text", "x"}, {"action", "held"}, {"requestId", "req-2"}});
  // Asks for one payload and not for the end, which cannot come while the second piece is held. It
  // also proves that the stream is running before it is cancelled.
  const Json first = p.chunks_of("req-2", 1);
  p.expect(first == Json::array({piece("req-2", "first")}), "the first piece arrives", first);
  const Json cancelled = p.call("cancel_llm_stream", {{"requestId", "req-2"}});
  p.expect(cancelled == Json{{"ok", nullptr}}, "cancel_llm_stream answers null", cancelled);
  // Released after the cancel has been answered, so "second" meets a stream already cancelled and
  // must not reach the page. Released earlier, it could arrive as an ordinary piece.
  p.api.release();
  const Json chunks = p.chunks_of("req-2");
  p.expect(chunks == Json::array({piece("req-2", "first"),
                                  {{"cancelled", true}, {"done", true}, {"request_id", "req-2"}}}),
           "the stream ends cancelled at its next piece", chunks);
}

// The service sends a piece and then nothing: only the Stop can end the stream
// (the idle bound is far beyond the probe's wait).
void stop_a_silent_stream_from_the_page(Probe& p) {
  using devservice::Piece;
  p.api.script("/v1/run/silent", {devservice::Reply{200,
                                                    {{"Content-Type", "text/event-stream"}},
                                                    {Piece{devservice::sse_event("only")},
                                                     Piece{devservice::sse_event("never"), 0ms, true}}}});
  p.listen_for_chunks();
  p.call("stream_llm_action", {{"text", "x"}, {"action", "silent"}, {"requestId", "req-3"}});
  const Json first = p.chunks_of("req-3", 1);
  p.expect(first == Json::array({piece("req-3", "only")}), "the one piece arrives", first);
  // There is no release() in this check: the held piece stays held, so the end has to come from
  // the cancel itself.
  p.call("cancel_llm_stream", {{"requestId", "req-3"}});
  const Json chunks = p.chunks_of("req-3");
  p.expect(chunks == Json::array({piece("req-3", "only"),
                                  {{"cancelled", true}, {"done", true}, {"request_id", "req-3"}}}),
           "the waiting stream ends cancelled at once", chunks);
}

// The key is the command-line argument, and one process runs one check. main tests the name first,
// so the later at() finds it.
const std::map<std::string, std::function<void(Probe&)>> kChecks = {
    {"calls_from_the_page", calls_from_the_page},
    {"stream_reaches_the_page", stream_reaches_the_page},
    {"cancel_from_the_page", cancel_from_the_page},
    {"stop_a_silent_stream_from_the_page", stop_a_silent_stream_from_the_page},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || !kChecks.contains(argv[1])) {
    std::fprintf(stderr, "usage: service_probe <check>\n");
    return 2;
  }
  const std::string check = argv[1];

  httplib::Server server;
  devservice::ServiceApi api;
  api.install(server);
  // The system picks a free port, so runs side by side do not collide. Binding before the listener
  // thread starts makes the port known when the host is built.
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread listener([&] { server.listen_after_bind(); });
  const std::string host = "http://127.0.0.1:" + std::to_string(port);

  shell::Builder builder;
  builder.plugin(std::make_shared<shell::StorePlugin>()).plugin(std::make_shared<shell::LogPlugin>());
  builder.manage(std::make_shared<commands::StreamCancelFlag>());
  auto llm = llm::LlmClient::create();
  if (!llm) {
    std::fprintf(stderr, "%s\n", llm.error().c_str());
    return 1;
  }
  builder.manage(std::make_shared<llm::LlmClient>(std::move(*llm)));
  builder.manage(std::make_shared<auth::AuthState>());
  builder.invoke_handler(app::dispatch_command);

  std::thread driver;
  std::atomic<int> failures{0};
  // The settings are saved before the driver thread starts, so the check's first command already
  // finds the fake service as its host. An error returned here is meant to stop the run.
  builder.setup([&](const shell::AppHandle& app) -> std::expected<void, std::string> {
    auto settings = settings::AppSettings::default_settings();
    settings.api_host = host;
    if (auto saved = settings::save_settings(app, settings); !saved) return std::unexpected(saved.error());
    app.state<auth::AuthState>().mark_startup_done();
    // The check needs its own thread because page() blocks until the page has answered, and the
    // page needs the main loop running. `app` and `check` are copied; `api` and `failures` are
    // references to locals of main, which joins this thread before they go away.
    driver = std::thread([app, check, &api, &failures] {
      Probe probe{app, api};
      if (!probe.wait_for_page())
        probe.expect(false, "the page of window main loads");
      else
        kChecks.at(check)(probe);
      failures = probe.failures;
      app.exit(probe.failures > 0 ? 1 : 0);
    });
    return {};
  });
  auto status = builder.run(app::build_context(generated::embedded_assets()));
  // Not joinable when the run failed before setup started the thread. The join comes before the
  // service is shut down, since a check may still be using `api`.
  if (driver.joinable()) driver.join();
  api.shut_down();
  // Stopping the server makes listen_after_bind return, and without that the join below would wait
  // for good.
  server.stop();
  listener.join();
  if (!status) {
    std::fprintf(stderr, "the shell did not run: %s\n", status.error().c_str());
    return 1;
  }
  // A failed expectation wins over the shell's own exit status, which is passed on otherwise.
  return failures > 0 ? 1 : *status;
}
