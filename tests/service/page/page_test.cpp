// The service commands in the real shell with the real pages and the service
// states, `api_host` pointing at the fake service on 127.0.0.1: calls made from
// the page of window "main", and the stream's events received there. ctest runs
// each test in a process and on a private desktop of its own.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "app/dispatcher.hpp"
#include "auth/auth_state.hpp"
#include "commands/states.hpp"
#include "llm/llm_client.hpp"
#include "road_session.hpp"
#include "server.hpp"
#include "service_api.hpp"
#include "settings/settings.hpp"
#include "shell/app.hpp"
#include "shell/plugins.hpp"

namespace lexorin::road {
namespace {

devservice::ServiceApi* g_api = nullptr;

using Page = PageTest;

// Keeps every "llm-chunk" payload that reaches the page, in arrival order.
void listen_for_chunks() {
  const Json listened = page(
      "window.__chunks = [];"
      "const previous = window.__LEXORIN_EVENT__;"
      "window.__LEXORIN_EVENT__ = (event, payload) => {"
      " if (event === 'llm-chunk') window.__chunks.push(payload); previous?.(event, payload); };"
      "return JSON.parse(await window.__LEXORIN__.post(JSON.stringify("
      "{cmd: 'plugin:event|listen', args: {event: 'llm-chunk'}})));");
  ASSERT_EQ(listened, (Json{{"ok", nullptr}})) << "the page listens for llm-chunk";
}

// The payloads of one request that reached the page, once one says "done" (or `at_least` arrived).
Json chunks_of(const std::string& request_id, std::size_t at_least = 0) {
  Json mine = Json::array();
  eventually(
      [&] {
        const Json text = page("return JSON.stringify(window.__chunks.filter(c => c.request_id === " +
                               Json(request_id).dump() + "));");
        mine = text.is_string() ? Json::parse(text.get<std::string>(), nullptr, false) : text;
        const bool done = mine.is_array() && !mine.empty() && mine.back().value("done", false);
        return done || (at_least > 0 && mine.is_array() && mine.size() >= at_least);
      },
      10s);
  return mine;
}

Json piece(const std::string& id, const std::string& token) {
  return {{"done", false}, {"request_id", id}, {"token", token}};
}
Json end_of(const std::string& id, bool cancelled) {
  return {{"cancelled", cancelled}, {"done", true}, {"request_id", id}};
}

TEST_F(Page, TheServiceCommandsAnswerThePage) {
  // Exactly as the page received it: the members keep their order.
  EXPECT_EQ(invoke("get_actions").dump(),
            R"({"ok":[{"key":"upper","label":"Upper case","icon":"text_increase"},)"
            R"({"key":"title","label":"Title case","icon":"title"},)"
            R"({"key":"reverse","label":"Reverse words","icon":"swap_horiz"}]})");
  const Json flags = invoke("get_feature_flags");
  EXPECT_TRUE(flags.contains("ok") && flags["ok"].is_object()) << flags;
  EXPECT_EQ(invoke("track_analytics_event", {{"event", "probe"}, {"data", {{"report_os", true}, {"b", 1}}}}),
            (Json{{"ok", nullptr}}));
  ASSERT_TRUE(g_api->wait_for("/v1/analytics/track", 1, 10s)) << "the event reaches the service";
  EXPECT_EQ(g_api->received("/v1/analytics/track").at(0).body,
            R"({"data":{"b":1,"client_os":"linux"},"event":"probe"})");
  const Json refused = invoke("stream_llm_action", {{"text", "t"}, {"action", "upper"}});
  EXPECT_TRUE(refused.contains("err")) << "a stream without requestId is refused: " << refused;
}

TEST_F(Page, TheStreamReachesThePageInOrder) {
  ASSERT_NO_FATAL_FAILURE(listen_for_chunks());
  EXPECT_EQ(invoke("stream_llm_action", {{"text", "hello wide world"},
                                         {"action", "upper"},
                                         {"requestId", "req-1"},
                                         {"options", {{"anything", true}}}}),
            (Json{{"ok", nullptr}}))
      << "stream_llm_action answers null at once";
  EXPECT_EQ(chunks_of("req-1"), Json::array({piece("req-1", "HELLO "), piece("req-1", "WIDE "),
                                             piece("req-1", "WORLD"), end_of("req-1", false)}));
}

TEST_F(Page, ACancelFromThePageEndsTheStreamAtItsNextPiece) {
  using devservice::Piece;
  g_api->script("/v1/run/held", {devservice::Reply{200,
                                                   {{"Content-Type", "text/event-stream"}},
                                                   {Piece{devservice::sse_event("first")},
                                                    Piece{devservice::sse_event("second"), 30ms, true},
                                                    Piece{"data: [DONE]\n\n"}}}});
  ASSERT_NO_FATAL_FAILURE(listen_for_chunks());
  invoke("stream_llm_action", {{"text", "x"}, {"action", "held"}, {"requestId", "req-2"}});
  EXPECT_EQ(chunks_of("req-2", 1), Json::array({piece("req-2", "first")})) << "the first piece arrives";
  EXPECT_EQ(invoke("cancel_llm_stream", {{"requestId", "req-2"}}), (Json{{"ok", nullptr}}));
  g_api->release();
  EXPECT_EQ(chunks_of("req-2"), Json::array({piece("req-2", "first"), end_of("req-2", true)}));
}

// The service sends a piece and then nothing: only the Stop can end the stream (the idle bound is
// far beyond the test's wait).
TEST_F(Page, AStopFromThePageEndsASilentStreamAtOnce) {
  using devservice::Piece;
  g_api->script("/v1/run/silent", {devservice::Reply{200,
                                                     {{"Content-Type", "text/event-stream"}},
                                                     {Piece{devservice::sse_event("only")},
                                                      Piece{devservice::sse_event("never"), 0ms, true}}}});
  ASSERT_NO_FATAL_FAILURE(listen_for_chunks());
  invoke("stream_llm_action", {{"text", "x"}, {"action", "silent"}, {"requestId", "req-3"}});
  EXPECT_EQ(chunks_of("req-3", 1), Json::array({piece("req-3", "only")})) << "the one piece arrives";
  invoke("cancel_llm_stream", {{"requestId", "req-3"}});
  EXPECT_EQ(chunks_of("req-3"), Json::array({piece("req-3", "only"), end_of("req-3", true)}));
}

}  // namespace
}  // namespace lexorin::road

int main(int argc, char** argv) {
  using namespace lexorin;
  road::start_tests(argc, argv);

  ::devservice::Server server;
  lexorin::devservice::ServiceApi api;
  api.install(server.http());
  server.start();
  road::g_api = &api;

  // The store and log plugins, the service states and the dispatcher; no tray, no shortcut.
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

  const int outcome =
      road::run_shell_tests(builder, [&](const shell::AppHandle& app) -> std::expected<void, std::string> {
        auto settings = settings::AppSettings::default_settings();
        settings.api_host = server.base();
        if (auto saved = settings::save_settings(app, settings); !saved)
          return std::unexpected(saved.error());
        app.state<auth::AuthState>().mark_startup_done();
        return {};
      });
  api.shut_down();
  return outcome;
}
