// The asynchronous runtime: a pool of workers running coroutine tasks, and a
// separate pool for work that must block (capture, keychain, file I/O).
#pragma once

#include <asio.hpp>
#include <cstddef>
#include <exception>
#include <functional>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace lexorin::runtime {

template <class T>
using Task = asio::awaitable<T>;

class Runtime {
 public:
  explicit Runtime(std::size_t workers = default_worker_count(), std::size_t blocking = kDefaultBlocking);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  asio::any_io_executor executor() { return io_.get_executor(); }
  asio::io_context& io() { return io_; }
  asio::thread_pool& blocking_pool() { return blocking_; }

  // Starts a task on the workers and forgets it. An escaping exception is a
  // programming error: it is written to standard error and swallowed.
  void spawn(Task<void> task);

  // Runs `f` on the blocking pool; see `run_on`.
  template <class Fn>
  auto spawn_blocking(Fn&& callable) -> Task<std::invoke_result_t<std::decay_t<Fn>&>>;

  // Stops the workers and joins them; pending tasks are dropped.
  void shutdown();

  // The workers only resume tasks between waits; two keep one slow step from holding up the rest.
  static std::size_t default_worker_count();
  // Blocking work is a capture, a keychain call, a file or one open stream at a time: a few threads
  // serve it, and each idle one costs memory and a place in every thread listing.
  static constexpr std::size_t kDefaultBlocking = 4;

 private:
  asio::io_context io_;
  asio::executor_work_guard<asio::io_context::executor_type> guard_;
  asio::thread_pool blocking_;
  std::vector<std::thread> threads_;
};

// Suspends the calling task for `ms` milliseconds without blocking a thread.
Task<void> sleep_for(std::chrono::milliseconds ms);

// Runs `callable` on `pool` (a blocking pool's executor) and resumes the
// awaiting task on its own executor; no worker thread waits meanwhile.
//
// House rule for every co_await in this code: no temporary that owns memory
// (a string, a std::function, a lambda with owning captures, a braced struct,
// another awaitable) stands inside the operand. Bind it to a named local first
// and pass the local; race awaitables only once each is a named local.
//   auto job = [owned] {...};  co_await rt.spawn_blocking(std::move(job));
// GCC 12 destroys such temporaries twice (we build with clang, but the sources
// stay correct under either compiler).
namespace detail {

// `f` is a parameter, so it lives in the coroutine's frame: no lambda capture outlives its closure.
template <class F>
Task<std::invoke_result_t<F&>> call(F f) {
  co_return f();
}

}  // namespace detail

template <class Fn>
auto run_on(asio::any_io_executor pool, Fn&& callable) -> Task<std::invoke_result_t<std::decay_t<Fn>&>> {
  using F = std::decay_t<Fn>;
  return asio::co_spawn(pool, detail::call(F(std::forward<Fn>(callable))), asio::use_awaitable);
}

template <class Fn>
auto Runtime::spawn_blocking(Fn&& callable) -> Task<std::invoke_result_t<std::decay_t<Fn>&>> {
  return run_on(blocking_.get_executor(), std::forward<Fn>(callable));
}

}  // namespace lexorin::runtime
