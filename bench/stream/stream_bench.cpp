// How fast the stream reader turns a body into pieces for the page.
//   bench_stream --benchmark_filter=Splitter   the line splitter alone, by piece size
//   bench_stream --benchmark_filter=Socket     whole streams from the fake service over 127.0.0.1
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "llm/llm_client.hpp"
#include "llm/sse_lines.hpp"
#include "runtime/runtime.hpp"
#include "service_api.hpp"

namespace {

using lexorin::devservice::Piece;
using lexorin::devservice::Reply;
using lexorin::devservice::sse_event;

std::string body_of(int events) {
  std::string body;
  for (int i = 0; i < events; ++i) body += sse_event(i % 7 == 0 ? "caf\xC3\xA9 " : "token ");
  return body + "data: [DONE]\n\n";
}

void Splitter(benchmark::State& state) {
  const std::string body = body_of(2000);
  const auto piece = static_cast<std::size_t>(state.range(0));
  std::size_t tokens = 0;
  for (auto _ : state) {
    lexorin::llm::SseLineSplitter splitter;
    for (std::size_t at = 0; at < body.size(); at += piece)
      if (splitter.feed(std::string_view(body).substr(at, piece), [&](std::string&& t) {
            benchmark::DoNotOptimize(t.data());
            ++tokens;
          }) == lexorin::llm::SseLineSplitter::Step::kDone)
        break;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
  state.counters["tokens/s"] = benchmark::Counter(static_cast<double>(tokens), benchmark::Counter::kIsRate);
}
BENCHMARK(Splitter)->Arg(1)->Arg(16)->Arg(256)->Arg(4096)->Arg(1 << 20);

// A whole stream of `events` events, each sent as its own piece, received by
// the shared client and relayed to an emitter that only counts.
void Socket(benchmark::State& state) {
  const int events = static_cast<int>(state.range(0));
  httplib::Server server;
  lexorin::devservice::ServiceApi api;
  api.install(server);
  std::vector<Piece> pieces;
  for (int i = 0; i < events; ++i) pieces.push_back(Piece{sse_event("token ")});
  pieces.push_back(Piece{"data: [DONE]\n\n"});
  api.script("/v1/run/bench", {Reply{200, {{"Content-Type", "text/event-stream"}}, pieces}});
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread listener([&] { server.listen_after_bind(); });

  auto client = lexorin::llm::LlmClient::create();
  if (!client) {
    state.SkipWithError(client.error().c_str());
  } else {
    const lexorin::llm::StreamRequest request{"http://127.0.0.1:" + std::to_string(port), std::nullopt,
                                              "text", "bench", "r"};
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    lexorin::runtime::Runtime rt(2, 1);
    std::size_t relayed = 0;  // touched by one stream at a time
    for (auto _ : state) {
      std::promise<void> ended;
      lexorin::llm::LlmClient::stream_action(
          rt.executor(),
          [&](const nlohmann::json& payload) {
            ++relayed;
            if (payload["done"] == true) ended.set_value();
          },
          request, cancel, client->share(), *client->running());
      ended.get_future().wait();
    }
    state.counters["payloads/s"] =
        benchmark::Counter(static_cast<double>(relayed), benchmark::Counter::kIsRate);
    state.counters["per stream"] = static_cast<double>(relayed) / static_cast<double>(state.iterations());
  }
  api.shut_down();
  server.stop();
  listener.join();
}
BENCHMARK(Socket)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
