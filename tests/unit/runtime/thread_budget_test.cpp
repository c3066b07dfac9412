// The runtime's threads are the ones it was sized for: nothing starts Asio's default system
// context (a pool of twice the cores) behind its back, not even a contended mutex built
// without an executor, as the settings and sign-in locks are.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <thread>
#include <vector>

#include "runtime/async_mutex.hpp"
#include "runtime/runtime.hpp"

namespace lexorin::runtime {
namespace {

using namespace std::chrono_literals;

std::size_t threads_now() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

TEST(ThreadBudget, ContendedMutexWithoutExecutorStartsNoThreads) {
  // A sanitizer starts a thread of its own with the first thread of the process: let that
  // happen before counting.
  std::thread([] {}).join();
  const std::size_t before = threads_now();
  {
    Runtime rt;
    AsyncMutex<int> mutex(0);
    std::vector<std::future<void>> tasks;
    for (int i = 0; i < 8; ++i)
      tasks.push_back(asio::co_spawn(
          rt.executor(),
          [&]() -> Task<void> {
            auto guard = co_await mutex.lock();
            co_await sleep_for(1ms);
            ++*guard;
          },
          asio::use_future));
    for (auto& t : tasks) t.get();
    const int total =
        asio::co_spawn(
            rt.executor(), [&]() -> Task<int> { co_return *co_await mutex.lock(); }(), asio::use_future)
            .get();
    EXPECT_EQ(total, 8);
    EXPECT_EQ(threads_now() - before, Runtime::default_worker_count() + Runtime::kDefaultBlocking);
  }
  EXPECT_EQ(threads_now(), before);
}

}  // namespace
}  // namespace lexorin::runtime
