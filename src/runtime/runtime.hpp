// The asynchronous runtime: a pool of workers running coroutine tasks, and a
// separate pool for work that must block (capture, keychain, file I/O).
#pragma once

#include <asio.hpp>
#include <cstddef>
#include <exception>
#include <functional>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace lexorin::runtime {

template <class T>
using Task = asio::awaitable<T>;

class Runtime {
 public:
  explicit Runtime(std::size_t workers = default_worker_count(), std::size_t blocking = 16);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  asio::any_io_executor executor() { return io_.get_executor(); }
  asio::io_context& io() { return io_; }
  asio::thread_pool& blocking_pool() { return blocking_; }

  // Starts a task on the workers and forgets it. An escaping exception is a
  // programming error: it is written to standard error and swallowed.
  void spawn(Task<void> task);

  // Runs `f` on the blocking pool; the awaiting task resumes on its own executor.
  template <class F>
  auto spawn_blocking(F f) -> Task<std::invoke_result_t<F>> {
    using R = std::invoke_result_t<F>;
    co_return co_await asio::co_spawn(
        blocking_.get_executor(), [f = std::move(f)]() mutable -> Task<R> { co_return f(); },
        asio::use_awaitable);
  }

  // Stops the workers and joins them; pending tasks are dropped.
  void shutdown();

  static std::size_t default_worker_count();

 private:
  asio::io_context io_;
  asio::executor_work_guard<asio::io_context::executor_type> guard_;
  asio::thread_pool blocking_;
  std::vector<std::thread> threads_;
};

// Suspends the calling task for `ms` milliseconds without blocking a thread.
Task<void> sleep_for(std::chrono::milliseconds ms);

}  // namespace lexorin::runtime
