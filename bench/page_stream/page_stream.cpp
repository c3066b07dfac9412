// page_stream: action streams into the real page, from a local service over
// 127.0.0.1 through the shared stream client and the shell's events.
//   page_stream                    50 and 500 pieces/s, then a flood of 20,000
//   page_stream --rate N --count M one run (N = 0: as fast as the service can write)
//   page_stream --check M          a flood of M pieces must reach the page
//                                  complete and in order (exit 1 otherwise)
// Each piece carries its number and the time the service wrote it; the page
// notes when its event handler received it, to the millisecond (its clocks
// step by whole milliseconds), so latencies are within +-0.5 ms.
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "app/assembly.hpp"
#include "app/dispatcher.hpp"
#include "app/run.hpp"
#include "llm/llm_chunk.hpp"
#include "llm/llm_client.hpp"
#include "service_api.hpp"
#include "shell/page_script.hpp"
#include "shell/plugins.hpp"

namespace lexorin::generated {
shell::AssetTable embedded_assets();
}

namespace {

using namespace lexorin;
using namespace std::chrono_literals;
using Json = nlohmann::json;

double wall_ms() {
  return std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The service: one SSE stream per request whose pacing the run sets.
struct Service {
  httplib::Server server;
  std::thread listener;
  int port = 0;
  std::atomic<int> rate{0};
  std::atomic<int> count{0};

  Service() {
    server.Post("/v1/run/bench", [this](const httplib::Request&, httplib::Response& res) {
      const int n = count.load();
      const int r = rate.load();
      res.set_chunked_content_provider("text/event-stream", [n, r](size_t, httplib::DataSink& sink) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < n; ++i) {
          if (r > 0) std::this_thread::sleep_until(start + std::chrono::microseconds(1'000'000LL * i / r));
          char token[64];
          std::snprintf(token, sizeof token, "%d:%.3f ", i, wall_ms());
          const std::string event = devservice::sse_event(token);
          if (!sink.write(event.data(), event.size())) return false;
        }
        const std::string done = "data: [DONE]\n\n";
        sink.write(done.data(), done.size());
        sink.done();
        return true;
      });
    });
    port = server.bind_to_any_port("127.0.0.1");
    listener = std::thread([this] { server.listen_after_bind(); });
  }
  ~Service() {
    server.stop();
    listener.join();
  }
};

// Notes every "llm-chunk" the page's event entry point receives, after the
// page's own handlers have run, and counts the frames drawn meanwhile.
constexpr const char* kTap = R"JS(
  const previous = window.__benchPrevious ?? window.__LEXORIN_EVENT__;
  window.__benchPrevious = previous;
  const b = window.__bench = { seq: [], lat: [], at: [], done: false, frames: 0, scripts: 0, open: false };
  const frame = () => { if (b.done) return; b.frames++; requestAnimationFrame(frame); };
  requestAnimationFrame(frame);
  window.__LEXORIN_EVENT__ = (event, payload) => {
    previous(event, payload);
    // Events handed in by one script arrive within one task.
    if (!b.open) { b.open = true; b.scripts++; setTimeout(() => { b.open = false; }, 0); }
    if (event !== 'llm-chunk' || payload.request_id !== 'bench') return;
    // The page's clocks step by whole milliseconds here: the middle of the
    // step is the unbiased estimate.
    const now = Date.now() + 0.5;
    if (payload.done) { b.done = true; return; }
    const text = payload.token ?? '';
    const colon = text.indexOf(':');
    b.seq.push(Number(text.slice(0, colon)));
    b.lat.push(now - Number(text.slice(colon + 1)));
    b.at.push(now);
  };
  return true;
)JS";

struct Figures {
  bool complete = false;  // every piece once, in order
  std::string fault;
  double p50 = 0, p99 = 0, max_latency = 0, per_second = 0, longest_gap = 0;
  int frames = 0;
  int scripts = 0;  // tasks in which the page received pieces
  double emitting = 0;  // first emit to the return of the last, in the core
};

double percentile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())))];
}

Figures run_once(const shell::AppHandle& app, const shell::Window& page, Service& service,
                 const std::shared_ptr<const http::Client>& client, llm::RunningStreams& running, int rate,
                 int count) {
  Figures f;
  if (auto tapped = shell::evaluate_in_page(page, kTap); !tapped) {
    f.fault = "tap: " + tapped.error();
    return f;
  }
  service.rate = rate;
  service.count = count;
  const llm::StreamRequest request{"http://127.0.0.1:" + std::to_string(service.port), std::nullopt, "text",
                                   "bench", "bench"};
  auto cancel = std::make_shared<std::atomic<bool>>(false);
  auto ended = std::make_shared<std::promise<void>>();
  auto emitted = std::make_shared<std::pair<double, double>>(0, 0);  // first and last emit
  // As the application's stream command does: every payload is an event to the pages.
  llm::LlmClient::stream_action(
      app.runtime().executor(),
      [app, ended, emitted](const Json& payload) {
        const double now = wall_ms();
        if (emitted->first == 0) emitted->first = now;
        app.emit(llm::kLlmChunkEvent, payload);
        emitted->second = wall_ms();
        if (payload.value("done", false)) ended->set_value();
      },
      request, cancel, client, running);
  ended->get_future().wait();

  Json seen;
  for (int i = 0; i < 600; ++i) {
    auto r = shell::evaluate_in_page(page, "return window.__bench.done ? window.__bench : null;", 60s);
    if (!r) {
      f.fault = "read: " + r.error();
      return f;
    }
    if (!r->is_null()) {
      seen = std::move(*r);
      break;
    }
    std::this_thread::sleep_for(50ms);
  }
  if (seen.is_null()) {
    f.fault = "the page never received the end of the stream";
    return f;
  }
  f.emitting = emitted->second - emitted->first;
  const auto seq = seen["seq"].get<std::vector<int>>();
  const auto lat = seen["lat"].get<std::vector<double>>();
  const auto at = seen["at"].get<std::vector<double>>();
  f.complete = static_cast<int>(seq.size()) == count;
  for (std::size_t i = 0; f.complete && i < seq.size(); ++i)
    if (seq[i] != static_cast<int>(i)) {
      f.complete = false;
      f.fault = "piece " + std::to_string(i) + " is " + std::to_string(seq[i]);
    }
  if (!f.complete && f.fault.empty())
    f.fault = std::to_string(seq.size()) + " of " + std::to_string(count) + " pieces arrived";
  f.p50 = percentile(lat, 0.50);
  f.p99 = percentile(lat, 0.99);
  f.max_latency = lat.empty() ? 0 : *std::max_element(lat.begin(), lat.end());
  for (std::size_t i = 1; i < at.size(); ++i) f.longest_gap = std::max(f.longest_gap, at[i] - at[i - 1]);
  if (at.size() > 1 && at.back() > at.front())
    f.per_second = 1000.0 * static_cast<double>(at.size() - 1) / (at.back() - at.front());
  f.frames = seen["frames"].get<int>();
  f.scripts = seen["scripts"].get<int>();
  return f;
}

void print(const char* name, const Figures& f) {
  std::printf(
      "%-10s %s  latency p50 %7.2f ms  p99 %7.2f ms  max %8.1f ms  | handled %8.0f /s  longest gap %6.1f ms"
      "  frames %d  scripts %d  emits %.0f ms%s%s\n",
      name, f.complete ? "complete" : "FAULTY  ", f.p50, f.p99, f.max_latency, f.per_second, f.longest_gap,
      f.frames, f.scripts, f.emitting, f.fault.empty() ? "" : "  ", f.fault.c_str());
  std::fflush(stdout);
}

struct Options {
  bool check = false;
  int rate = -1;
  int count = 0;
};

int drive(const shell::AppHandle& app, const Options& options) {
  auto page = app.window("main");
  if (!page) return 1;
  (void)page->show();  // a shown page draws frames, as the panel does while a stream runs
  bool ready = false;
  for (int i = 0; i < 400 && !ready; ++i) {
    auto r = shell::evaluate_in_page(*page,
                                     "return document.readyState === 'complete' &&"
                                     " typeof window.__LEXORIN_EVENT__ === 'function';");
    ready = r && *r == true;
    if (!ready) std::this_thread::sleep_for(50ms);
  }
  if (!ready) {
    std::printf("FAIL the page did not load\n");
    return 1;
  }
  auto client = llm::LlmClient::create();
  if (!client) {
    std::printf("FAIL %s\n", client.error().c_str());
    return 1;
  }
  Service service;
  auto running = client->running();
  if (options.check) {
    const Figures f = run_once(app, *page, service, client->share(), *running, 0, options.count);
    print("flood", f);
    std::printf("%s %d pieces reached the page complete and in order\n", f.complete ? "ok  " : "FAIL",
                options.count);
    return f.complete ? 0 : 1;
  }
  if (options.rate >= 0) {
    const Figures f = run_once(app, *page, service, client->share(), *running, options.rate, options.count);
    print(options.rate == 0 ? "flood" : (std::to_string(options.rate) + "/s").c_str(), f);
    return f.complete ? 0 : 1;
  }
  // Warm the road, then the figures.
  (void)run_once(app, *page, service, client->share(), *running, 0, 2000);
  bool all = true;
  const struct {
    const char* name;
    int rate, count;
  } runs[] = {{"50/s", 50, 250}, {"500/s", 500, 2500}, {"flood", 0, 20000}};
  for (const auto& r : runs) {
    const Figures f = run_once(app, *page, service, client->share(), *running, r.rate, r.count);
    print(r.name, f);
    all = all && f.complete;
  }
  return all ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--check" && has_value) {
      options.check = true;
      options.count = std::atoi(argv[++i]);
    } else if (arg == "--rate" && has_value) {
      options.rate = std::atoi(argv[++i]);
    } else if (arg == "--count" && has_value) {
      options.count = std::atoi(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: page_stream [--check COUNT | --rate PER_SECOND --count COUNT]\n");
      return 2;
    }
  }
  if ((options.check || options.rate >= 0) && options.count <= 0) options.count = 20000;

  shell::Builder builder;
  app::add_plugins(builder, [](const shell::AppHandle&, const shell::ShortcutEvent&) {});
  if (auto states = app::manage_states(builder); !states) {
    std::fprintf(stderr, "%s\n", states.error().c_str());
    return 1;
  }
  builder.invoke_handler([](const shell::AppHandle& app, shell::InvokeRequest&& req) {
    return app::dispatch_command(app, std::move(req));
  });
  std::thread driver;
  std::atomic<int> outcome{1};
  builder.setup([&](const shell::AppHandle& app) -> std::expected<void, std::string> {
    driver = std::thread([app, &outcome, options] {
      outcome = drive(app, options);
      app.exit(outcome);
    });
    return {};
  });
  auto status = builder.run(app::build_context(generated::embedded_assets()));
  if (driver.joinable()) driver.join();
  if (!status) {
    std::fprintf(stderr, "the shell did not run: %s\n", status.error().c_str());
    return 1;
  }
  return outcome;
}
