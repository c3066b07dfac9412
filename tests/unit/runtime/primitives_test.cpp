/*
 * Runs the coroutine primitives on a real Runtime: a watched value, a mutex that may be held
 * across a suspension, and a handle for joining a task. run bridges the two worlds by starting a
 * coroutine on the runtime and blocking the test thread on its future. Tests that need several
 * coroutines at once spawn them and collect the futures, which are waited for before the shared
 * locals go.
 */
#include <gtest/gtest.h>

#include <asio/experimental/awaitable_operators.hpp>
#include <atomic>
#include <chrono>

#include "runtime/async_mutex.hpp"
#include "runtime/task_handle.hpp"
#include "runtime/watch.hpp"

namespace lexorin::runtime {
namespace {

using namespace std::chrono_literals;
using namespace asio::experimental::awaitable_operators;

// The calling thread blocks until the task ends, so this is for the test thread, not for a
// coroutine on the same runtime. get() also rethrows what the task throws.
template <class T>
T run(Runtime& rt, Task<T> task) {
  return asio::co_spawn(rt.executor(), std::move(task), asio::use_future).get();
}

TEST(Watch, LateSubscriberSeesTheValueAtOnce) {
  Runtime rt(2, 1);
  WatchSender<bool> sender(false);
  sender.send(true);
  auto receiver = sender.subscribe();
  EXPECT_TRUE(run(rt, receiver.wait_for([](bool v) { return v; })));
}

TEST(Watch, EveryWaiterWakesOnSend) {
  Runtime rt(4, 1);
  WatchSender<bool> sender(false);
  std::atomic<int> woke = 0;
  std::vector<std::future<void>> waiters;
  for (int i = 0; i < 8; ++i)
    waiters.push_back(asio::co_spawn(
        rt.executor(),
        [&]() -> Task<void> {
          // sender and woke are captured by reference, so each future must be waited for before
          // the test returns.
          auto r = sender.subscribe();
          if (co_await r.wait_for([](bool v) { return v; })) ++woke;
        },
        asio::use_future));
  // The pause lets the waiters subscribe and suspend first. One that comes late still passes,
  // because it sees the sent value at once.
  std::this_thread::sleep_for(20ms);
  sender.send(true);
  for (auto& w : waiters) w.get();
  EXPECT_EQ(woke, 8);
}

TEST(Watch, ChangedSeesSendsAndDrop) {
  Runtime rt(2, 1);
  auto [sender, receiver] = watch_channel<std::monostate>();
  // The initial value counts as seen. A send makes has_changed() true until changed() has taken
  // note of it.
  EXPECT_FALSE(receiver.has_changed());
  sender.send({});
  EXPECT_TRUE(receiver.has_changed());
  EXPECT_TRUE(run(rt, receiver.changed()));
  EXPECT_FALSE(receiver.has_changed());
  {
    // Moving the sender into this scope destroys it at the closing brace. changed() then gives
    // false instead of waiting for a send that cannot come.
    auto gone = std::move(sender);
  }
  EXPECT_FALSE(receiver.has_changed());
  EXPECT_FALSE(run(rt, receiver.changed()));
}

TEST(Watch, WaitLosesARaceCleanly) {
  Runtime rt(2, 1);
  WatchSender<bool> sender(false);
  auto receiver = sender.subscribe();
  // The lambda is a temporary that lives until run returns, so its captured references hold for as
  // long as the coroutine runs.
  auto outcome = run(rt, [&]() -> Task<std::size_t> {
    asio::steady_timer t(co_await asio::this_coro::executor, 20ms);
    // The side that finishes first wins and the other is cancelled. Nothing is sent, so the timer
    // wins, with index 1.
    auto r = co_await (receiver.changed() || t.async_wait(asio::use_awaitable));
    co_return r.index();
  }());
  EXPECT_EQ(outcome, 1u);
  sender.send(true);  // no waiter left behind to crash on
  EXPECT_TRUE(run(rt, receiver.changed()));
}

TEST(AsyncMutex, SerialisesHoldersAcrossSuspensions) {
  Runtime rt(4, 1);
  AsyncMutex<int> mutex(rt.executor(), 0);
  std::atomic<int> inside = 0, most = 0;
  std::vector<std::future<void>> tasks;
  for (int i = 0; i < 16; ++i)
    tasks.push_back(asio::co_spawn(
        rt.executor(),
        [&]() -> Task<void> {
          auto guard = co_await mutex.lock();
          most = std::max(most.load(), ++inside);
          // Suspending with the guard held gives the other coroutines a chance to enter; without
          // the lock, most could rise above 1.
          co_await sleep_for(1ms);
          // The guarded value is a plain int, so the total of 16 relies on the lock alone.
          ++*guard;
          --inside;
        },
        asio::use_future));
  for (auto& t : tasks) t.get();
  EXPECT_EQ(most, 1);
  EXPECT_EQ(run(rt, [&]() -> Task<int> { co_return *co_await mutex.lock(); }()), 16);
}

TEST(TaskHandle, JoinedByManyAndDroppedSafely) {
  Runtime rt(2, 1);
  auto handle = spawn_task(rt.executor(), []() -> Task<int> {
    co_await sleep_for(10ms);
    co_return 7;
  }());
  auto a = run(rt, handle->join());
  // The first join does not use up the result; a second one gets 7 as well.
  auto b = run(rt, handle->join());
  ASSERT_TRUE(a && b);
  EXPECT_EQ(*a, 7);
  EXPECT_EQ(*b, 7);

  std::atomic<bool> ran = false;
  // Captureless: the coroutine keeps its own copy of the pointer after the handle is gone.
  spawn_task(rt.executor(), [](std::atomic<bool>* flag) -> Task<int> {
    // The sleep lets the handle go before the flag is set, so the flag shows that dropping a
    // handle does not cancel its task.
    co_await sleep_for(5ms);
    *flag = true;
    co_return 1;
  }(&ran));  // handle dropped at once
  // A busy machine may run the runtime's threads late: wait for the task itself, within a bound.
  const auto give_up = std::chrono::steady_clock::now() + 10s;
  while (!ran && std::chrono::steady_clock::now() < give_up) std::this_thread::sleep_for(1ms);
  EXPECT_TRUE(ran);
}

TEST(TaskHandle, ExceptionBecomesFailure) {
  Runtime rt(2, 1);
  auto handle = spawn_task(rt.executor(), []() -> Task<int> {
    // Suspending first means that the exception comes from a resumed coroutine, after spawn_task
    // may already have returned.
    co_await sleep_for(1ms);
    throw std::runtime_error("boom");
  }());
  auto outcome = run(rt, handle->join());
  // join gives the exception back as a failed outcome with its message as the description, and
  // does not rethrow it.
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error().description, "boom");
}

}  // namespace
}  // namespace lexorin::runtime
