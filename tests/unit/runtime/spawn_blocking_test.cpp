/*
 * Drives coroutines that hand a callable to spawn_blocking and checks that its value or its
 * exception comes back to the awaiting coroutine, which then continues on the runtime's io
 * context. Each test builds its own Runtime and blocks the test thread in run_task until the
 * coroutine has finished.
 */
#include <gtest/gtest.h>

#include <future>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/runtime.hpp"

namespace lexorin::runtime {
namespace {

template <class T>
T run_task(Runtime& rt, Task<T> task) {
  std::promise<T> done;
  auto result = done.get_future();
  asio::co_spawn(rt.io(), std::move(task), [&done](const std::exception_ptr& e, T value) {
    if (e)
      done.set_exception(e);
    else
      done.set_value(std::move(value));
  });
  // Blocks the calling thread and rethrows a stored exception, which is how EXPECT_THROW below
  // gets to see it.
  return result.get();
}

// Captures with owning members are where a coroutine-lambda version freed twice.
Task<std::string> joined_on_blocking_pool(Runtime& rt, std::vector<std::string> parts) {
  auto job = [parts = std::move(parts)] {
    std::string out;
    for (const auto& p : parts) out += p;
    return out;
  };
  co_return co_await rt.spawn_blocking(std::move(job));
}

TEST(SpawnBlocking, ReturnsTheValueWithOwningCaptures) {
  Runtime rt(2, 2);
  for (int i = 0; i < 50; ++i)
    EXPECT_EQ(run_task(rt, joined_on_blocking_pool(rt, {std::string(100, 'a'), "b", std::to_string(i)})),
              std::string(100, 'a') + "b" + std::to_string(i));
}

Task<int> throwing(Runtime& rt) {
  co_return co_await rt.spawn_blocking([]() -> int { throw std::runtime_error("boom"); });
}

TEST(SpawnBlocking, CarriesAnExceptionBackToTheAwaitingTask) {
  Runtime rt(2, 2);
  EXPECT_THROW(run_task(rt, throwing(rt)), std::runtime_error);
}

Task<bool> resumes_on_worker(Runtime& rt) {
  std::string owned(64, 'x');
  // The copy gives the job an owning member, which then moves with it into spawn_blocking.
  auto job = [owned] { (void)owned.size(); };
  co_await rt.spawn_blocking(std::move(job));
  // True only on a thread that is running the io context, so resuming on a thread outside it would
  // give false.
  co_return rt.io().get_executor().running_in_this_thread();
}

TEST(SpawnBlocking, ResumesOnTheWorkers) {
  Runtime rt(2, 2);
  EXPECT_TRUE(run_task(rt, resumes_on_worker(rt)));
}

}  // namespace
}  // namespace lexorin::runtime
