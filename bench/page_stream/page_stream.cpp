// page_stream: action streams into the real page, from a local service over
// 127.0.0.1 through the application's own commands and the shell's events.
// The panel is opened with a text and its first action is clicked; the page
// runs the stream into its editor as a user's run does.
//   page_stream                    50 and 500 pieces/s, then a flood of 20,000
//   page_stream --rate N --count M one run (N = 0: as fast as the service can write)
//   page_stream --check M          a flood of M pieces must reach the page complete
//                                  and in order, and the editor must show them all
//   --direct                       the core starts the streams itself (no panel run;
//                                  the page's handlers ignore the pieces)
// Each piece is its number, as short as a model's token; the service notes
// when it wrote each one, and the page when its event handler received it, to
// the millisecond (the page's clocks step by whole milliseconds), so latencies
// are within +-0.5 ms. "Latency" ends when the page has received a piece;
// "drawn" when a frame's editor first shows it, apart, since drawing follows
// at the next frame. "cpu" is what the run cost the core and WebKit's processes.
#include <httplib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "app/assembly.hpp"
#include "app/dispatcher.hpp"
#include "app/run.hpp"
#include "demo_actions.hpp"
#include "llm/llm_chunk.hpp"
#include "llm/llm_client.hpp"
#include "runtime/runtime.hpp"
#include "service_api.hpp"
#include "shell/app.hpp"
#include "shell/gtk/page_script.hpp"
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
  // When each piece of the latest stream was written (wall clock, ms).
  std::mutex sent_mutex;
  std::vector<double> sent;

  Service() {
    server.Get("/v1/actions", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(devservice::demo_action_list(), "application/json");
    });
    server.Get("/v1/flags", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(R"({"streaming":true,"drag_resize":true})", "application/json");
    });
    server.Post("/v1/analytics/track",
                [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
    server.Post(R"(/v1/run/(.*))", [this](const httplib::Request&, httplib::Response& res) {
      const int n = count.load();
      const int r = rate.load();
      {
        std::lock_guard lock(sent_mutex);
        sent.assign(static_cast<std::size_t>(n), 0.0);
      }
      res.set_chunked_content_provider("text/event-stream", [this, n, r](size_t, httplib::DataSink& sink) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < n; ++i) {
          if (r > 0) std::this_thread::sleep_until(start + std::chrono::microseconds(1'000'000LL * i / r));
          char token[64];
          std::snprintf(token, sizeof token, "%d ", i);
          {
            std::lock_guard lock(sent_mutex);
            sent[static_cast<std::size_t>(i)] = wall_ms();
          }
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
// page's own handlers have run, and counts the frames drawn meanwhile. With
// `drawing`, it also notes each frame whose editor shows more of the stream
// than the frame before, until the editor shows it all (or 2 s after its end).
constexpr const char* kTap = R"JS(
  const previous = window.__benchPrevious ?? window.__LEXORIN_EVENT__;
  window.__benchPrevious = previous;
  const b = window.__bench = { seq: [], at: [], text: '', done: false, settled: false, frames: 0, scripts: 0,
                               open: false, drawnAt: [], drawnLength: [] };
  // The page's clocks step by whole milliseconds here: the middle of the
  // step is the unbiased estimate.
  const clock = () => Date.now() + 0.5;
  // What the editor shows: a running stream's own view if it has one, else the text area.
  const shown = () => {
    const view = document.querySelector('[data-testid=stream-view]');
    return view ? view.textContent : (document.querySelector('textarea')?.value ?? '');
  };
  // The text of the run before is not this run's, however alike.
  const before = shown();
  let doneAt = 0;
  const frame = () => {
    const now = clock();
    if (!b.done) b.frames++;
    if (!drawing) {
      b.settled = b.done;
    } else {
      const text = shown();
      const last = b.drawnLength.length ? b.drawnLength[b.drawnLength.length - 1] : 0;
      if (text !== before && text.length > last && b.text.startsWith(text)) {
        b.drawnAt.push(now);
        b.drawnLength.push(text.length);
      }
      b.settled = b.done && (text.length >= b.text.length || now - doneAt > 2000);
    }
    if (!b.settled) requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
  window.__LEXORIN_EVENT__ = (event, payload) => {
    previous(event, payload);
    // Events handed in by one script arrive within one task.
    if (!b.open) { b.open = true; b.scripts++; setTimeout(() => { b.open = false; }, 0); }
    if (event !== 'llm-chunk') return;
    const now = clock();
    if (payload.done) { b.done = true; doneAt = now; return; }
    const text = payload.token ?? '';
    b.text += text;
    b.seq.push(Number(text));
    b.at.push(now);
  };
  return true;
)JS";

// CPU time (user and system, ms) of this process and of the processes under
// it: WebKit's web and network processes. It depends far less than the
// latencies on what else the machine runs.
struct CpuTime {
  double core = 0, others = 0;
};

CpuTime cpu_time() {
  struct Entry {
    int parent = 0;
    double ms = 0;
  };
  std::unordered_map<int, Entry> all;
  const double tick_ms = 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
  for (const auto& dir : std::filesystem::directory_iterator("/proc")) {
    const std::string name = dir.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(dir.path() / "stat");
    std::string line;
    if (!std::getline(in, line)) continue;
    // The fields after the command, which may hold spaces and parentheses.
    const auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    Entry e;
    long long utime = 0, stime = 0;
    for (int i = 3; fields >> field; ++i) {
      if (i == 4) e.parent = std::atoi(field.c_str());
      if (i == 14) utime = std::atoll(field.c_str());
      if (i == 15) {
        stime = std::atoll(field.c_str());
        break;
      }
    }
    e.ms = static_cast<double>(utime + stime) * tick_ms;
    all[std::atoi(name.c_str())] = e;
  }
  const int self = getpid();
  CpuTime t;
  for (const auto& [pid, e] : all) {
    if (pid == self) {
      t.core += e.ms;
      continue;
    }
    for (int up = e.parent, hops = 0; up > 1 && hops < 64; ++hops) {
      if (up == self) {
        t.others += e.ms;
        break;
      }
      auto it = all.find(up);
      if (it == all.end()) break;
      up = it->second.parent;
    }
  }
  return t;
}

struct Figures {
  bool complete = false;  // every piece once, in order
  std::string fault;
  double p50 = 0, p99 = 0, max_latency = 0, per_second = 0, longest_gap = 0;
  int frames = 0;
  int scripts = 0;      // tasks in which the page received pieces
  double emitting = 0;  // first emit to the return of the last, in the core
  CpuTime cpu;          // used from the start of the run to the end's receipt
  // From the service to the first frame that shows a piece in the editor.
  bool drawing = false;
  double drawn_p50 = 0, drawn_p99 = 0;
  double frame_p50 = 0, frame_p99 = 0;  // from the receipt to that frame
  int undrawn = 0;                      // pieces no frame showed
};

double percentile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())))];
}

// The page's first action, clicked as a user would; false while there is none to click.
constexpr const char* kClickFirstAction = R"JS(
  const button = document.querySelector('[data-testid=toolbar] button');
  if (!button || button.disabled) return false;
  button.click();
  return true;
)JS";

// After two more frames the editor must show every piece the page received.
constexpr const char* kEditorShowsAll = R"JS(
  await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
  return document.querySelector('textarea')?.value === window.__bench.text;
)JS";

// The panel opens on a text, as after the shortcut. The page subscribes to
// the event a moment after it has loaded: the event is sent again until the
// panel shows its actions.
bool open_panel(const shell::AppHandle& app, const shell::Window& page) {
  for (int attempt = 0; attempt < 20; ++attempt) {
    app.emit("shortcut-triggered-with-text",
             Json{{"text", "bench"}, {"editable", false}, {"capture_method", "accessibility"}});
    for (int i = 0; i < 10; ++i) {
      auto ready = shell::evaluate_in_page(
          page, "return !!document.querySelector('[data-testid=toolbar] button:not([disabled])');");
      if (ready && *ready == true) return true;
      std::this_thread::sleep_for(50ms);
    }
  }
  return false;
}

bool start_in_panel(const shell::Window& page) {
  for (int i = 0; i < 200; ++i) {
    if (auto clicked = shell::evaluate_in_page(page, kClickFirstAction); clicked && *clicked == true)
      return true;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

Figures run_once(const shell::AppHandle& app, const shell::Window& page, Service& service,
                 const std::shared_ptr<const http::Client>& client, llm::RunningStreams& running, int rate,
                 int count, bool direct) {
  Figures f;
  const std::string tap = std::string("const drawing = ") + (direct ? "false" : "true") + ";\n" + kTap;
  if (auto tapped = shell::evaluate_in_page(page, tap); !tapped) {
    f.fault = "tap: " + tapped.error();
    return f;
  }
  service.rate = rate;
  service.count = count;
  const CpuTime cpu_before = cpu_time();
  const llm::StreamRequest request{"http://127.0.0.1:" + std::to_string(service.port), std::nullopt, "text",
                                   "bench", "bench"};
  auto cancel = std::make_shared<std::atomic<bool>>(false);
  auto emitted = std::make_shared<std::pair<double, double>>(0, 0);  // first and last emit
  if (!direct) {
    if (!start_in_panel(page)) {
      auto shown = shell::evaluate_in_page(page, "return document.body.innerText.slice(0, 200);");
      f.fault = "the panel offered no action to run; it shows: " + (shown ? shown->dump() : shown.error());
      return f;
    }
  } else {
    auto ended = std::make_shared<std::promise<void>>();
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
  }

  shell::Json seen;
  for (int i = 0; i < 600; ++i) {
    auto r = shell::evaluate_in_page(page, "return window.__bench.settled ? window.__bench : null;", 60s);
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
  const CpuTime cpu_after = cpu_time();
  f.cpu = {cpu_after.core - cpu_before.core, cpu_after.others - cpu_before.others};
  f.emitting = emitted->second - emitted->first;
  const auto seq = seen["seq"].get<std::vector<int>>();
  const auto at = seen["at"].get<std::vector<double>>();
  std::vector<double> lat;
  {
    std::lock_guard lock(service.sent_mutex);
    for (std::size_t i = 0; i < seq.size() && i < at.size(); ++i)
      if (seq[i] >= 0 && static_cast<std::size_t>(seq[i]) < service.sent.size())
        lat.push_back(at[i] - service.sent[static_cast<std::size_t>(seq[i])]);
  }
  f.complete = static_cast<int>(seq.size()) == count;
  for (std::size_t i = 0; f.complete && i < seq.size(); ++i)
    if (seq[i] != static_cast<int>(i)) {
      f.complete = false;
      f.fault = "piece " + std::to_string(i) + " is " + std::to_string(seq[i]);
    }
  if (!f.complete && f.fault.empty())
    f.fault = std::to_string(seq.size()) + " of " + std::to_string(count) + " pieces arrived";
  if (f.complete && !direct) {
    auto shown = shell::evaluate_in_page(page, kEditorShowsAll);
    if (!shown || *shown != true) {
      f.complete = false;
      f.fault = "the editor does not show every piece";
    }
  }
  f.p50 = percentile(lat, 0.50);
  f.p99 = percentile(lat, 0.99);
  f.max_latency = lat.empty() ? 0 : *std::max_element(lat.begin(), lat.end());
  for (std::size_t i = 1; i < at.size(); ++i) f.longest_gap = std::max(f.longest_gap, at[i] - at[i - 1]);
  if (at.size() > 1 && at.back() > at.front())
    f.per_second = 1000.0 * static_cast<double>(at.size() - 1) / (at.back() - at.front());
  f.frames = seen["frames"].get<int>();
  f.scripts = seen["scripts"].get<int>();
  if (!direct) {
    // Each piece is drawn by the first frame whose editor shows the text up to its end.
    const auto drawn_at = seen["drawnAt"].get<std::vector<double>>();
    const auto drawn_length = seen["drawnLength"].get<std::vector<std::size_t>>();
    std::vector<double> drawn, after_receipt;
    std::size_t end = 0, frame = 0;
    std::lock_guard lock(service.sent_mutex);
    for (std::size_t i = 0; i < seq.size() && i < at.size(); ++i) {
      end += std::to_string(seq[i]).size() + 1;
      while (frame < drawn_length.size() && drawn_length[frame] < end) ++frame;
      if (frame == drawn_length.size()) break;
      after_receipt.push_back(drawn_at[frame] - at[i]);
      if (seq[i] >= 0 && static_cast<std::size_t>(seq[i]) < service.sent.size())
        drawn.push_back(drawn_at[frame] - service.sent[static_cast<std::size_t>(seq[i])]);
    }
    f.drawing = true;
    f.undrawn = static_cast<int>(seq.size() - after_receipt.size());
    f.drawn_p50 = percentile(drawn, 0.50);
    f.drawn_p99 = percentile(drawn, 0.99);
    f.frame_p50 = percentile(after_receipt, 0.50);
    f.frame_p99 = percentile(after_receipt, 0.99);
  }
  return f;
}

void print(const char* name, const Figures& f) {
  std::printf(
      "%-10s %s  latency p50 %7.2f ms  p99 %7.2f ms  max %8.1f ms  | handled %8.0f /s  longest gap %6.1f ms"
      "  frames %d  scripts %d  emits %.0f ms  | cpu core %.0f ms, web %.0f ms%s%s\n",
      name, f.complete ? "complete" : "FAULTY  ", f.p50, f.p99, f.max_latency, f.per_second, f.longest_gap,
      f.frames, f.scripts, f.emitting, f.cpu.core, f.cpu.others, f.fault.empty() ? "" : "  ",
      f.fault.c_str());
  if (f.drawing)
    std::printf(
        "%-10s drawn     p50 %7.2f ms  p99 %7.2f ms  (receipt to the frame showing it: p50 %.2f ms, p99 %.2f "
        "ms)"
        "%s\n",
        "", f.drawn_p50, f.drawn_p99, f.frame_p50, f.frame_p99,
        f.undrawn > 0 ? ("  " + std::to_string(f.undrawn) + " pieces never shown").c_str() : "");
  std::fflush(stdout);
}

struct Options {
  bool check = false;
  bool direct = false;
  int rate = -1;
  int count = 0;
};

int drive(const shell::AppHandle& app, const Options& options, Service& service) {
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
  auto running = client->running();
  if (!options.direct && !open_panel(app, *page)) {
    std::printf("FAIL the panel did not open with its actions\n");
    return 1;
  }
  const auto run = [&](int rate, int count) {
    return run_once(app, *page, service, client->share(), *running, rate, count, options.direct);
  };
  if (options.check) {
    const Figures f = run(0, options.count);
    print("flood", f);
    std::printf("%s %d pieces reached the page complete and in order\n", f.complete ? "ok  " : "FAIL",
                options.count);
    return f.complete ? 0 : 1;
  }
  if (options.rate >= 0) {
    const Figures f = run(options.rate, options.count);
    print(options.rate == 0 ? "flood" : (std::to_string(options.rate) + "/s").c_str(), f);
    return f.complete ? 0 : 1;
  }
  // Warm the road, then the figures.
  (void)run(0, 2000);
  bool all = true;
  const struct {
    const char* name;
    int rate, count;
  } runs[] = {{"50/s", 50, 250}, {"500/s", 500, 2500}, {"flood", 0, 20000}};
  for (const auto& r : runs) {
    const Figures f = run(r.rate, r.count);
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
    } else if (arg == "--direct") {
      options.direct = true;
    } else if (arg == "--count" && has_value) {
      options.count = std::atoi(argv[++i]);
    } else {
      std::fprintf(stderr,
                   "usage: page_stream [--direct] [--check COUNT | --rate PER_SECOND --count COUNT]\n");
      return 2;
    }
  }
  if ((options.check || options.rate >= 0) && options.count <= 0) options.count = 20000;

  // The service, and a settings file of its own that points the application at it.
  Service service;
  std::string data_home = (std::filesystem::temp_directory_path() / "page_stream.XXXXXX").string();
  if (mkdtemp(data_home.data()) == nullptr) return 1;
  const std::filesystem::path data_dir = std::filesystem::path(data_home) / "app.lexorin.main";
  std::filesystem::create_directories(data_dir);
  std::ofstream(data_dir / "settings.json") << Json{
      {"settings",
       {{"global_shortcut", "CommandOrControl+Shift+E"},
        {"api_host", "http://127.0.0.1:" + std::to_string(service.port)},
        {"appearance", "system"}}}}.dump();
  setenv("XDG_DATA_HOME", data_home.c_str(), 1);
  struct Scratch {
    std::filesystem::path path;
    ~Scratch() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  } scratch{data_home};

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
    driver = std::thread([app, &outcome, &service, options] {
      outcome = drive(app, options, service);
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
