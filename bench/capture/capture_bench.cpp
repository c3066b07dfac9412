// How long reading the focused element's selection takes: the first read of a session
// (printed once) and every read after it, in an application with a small tree.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/ax_selection.hpp"

namespace {

// Each iteration is one complete read of the selection held by the application that main started,
// so this runs only while that process is alive. A failed read ends the run as an error, so
// failures are never averaged in as fast reads.
void Capture(benchmark::State& state) {
  for (auto _ : state) {
    auto captured = lexorin::platform::ax_selection::capture_selection_context();
    if (!captured) {
      state.SkipWithError(captured.error().display().c_str());
      return;
    }
    benchmark::DoNotOptimize(captured->first.data());
  }
}
BENCHMARK(Capture)->Unit(benchmark::kMillisecond);

bool ready(const std::string& report) {
  // Up to 300 looks 50 ms apart, about 15 s. The file is reopened each time, so one that does not
  // exist yet simply yields no lines.
  for (int i = 0; i < 300; ++i) {
    std::ifstream in(report);
    for (std::string line; std::getline(in, line);)
      if (line == "ready") return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  // Takes the benchmark flags it recognises out of argv, so the count below sees only the target's
  // path.
  benchmark::Initialize(&argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench_capture <lexorin-capture-target>  (on a desktop)\n");
    return 2;
  }
  // The accessibility bus is off until someone asks for it; the application must start after.
  using lexorin::platform::ax_api_trait::SystemAccessibilityApi;
  SystemAccessibilityApi::request_permission_with_prompt();
  for (int i = 0; i < 100 && !SystemAccessibilityApi::is_process_trusted(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // Built before the fork so both processes use the same path; the pid keeps simultaneous runs
  // apart.
  const std::string report =
      (std::filesystem::temp_directory_path() / ("bench-capture-" + std::to_string(getpid()))).string();
  const pid_t target = fork();
  if (target == 0) {
    execl(argv[1], argv[1], "--class", "BenchCapture", "--report", report.c_str(), "--focus", "textview",
          "--text", "a few words to select", "--select", "2", "11", static_cast<char*>(nullptr));
    // Reached only if execl fails; _exit leaves without running the parent's exit handlers in the
    // child.
    _exit(127);
  }
  int status = 1;
  if (ready(report)) {
    // Timed by hand before the benchmarks run, because their repeated reads would hide the cost of
    // the first.
    const auto start = std::chrono::steady_clock::now();
    const auto first = lexorin::platform::ax_selection::capture_selection_context();
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    std::printf("first read: %.1f ms (%s)\n", took.count(),
                first ? ("\"" + first->first + "\"").c_str() : first.error().display().c_str());
    benchmark::RunSpecifiedBenchmarks();
    status = 0;
  } else {
    std::fprintf(stderr, "the application did not become ready\n");
  }
  kill(target, SIGTERM);
  // Reaps the target, so it has ended before its report is removed.
  waitpid(target, nullptr, 0);
  std::filesystem::remove(report);
  benchmark::Shutdown();
  return status;
}
