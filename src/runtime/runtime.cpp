/*
 * Worker threads share one io_context, which a work guard keeps running while idle, and blocking
 * jobs have a separate pool that shutdown stops last.
 */
#include "runtime/runtime.hpp"

#include <cstdio>

namespace lexorin::runtime {

Runtime::Runtime(std::size_t workers, std::size_t blocking)
    : guard_(asio::make_work_guard(io_)), blocking_(blocking) {
  threads_.reserve(workers);
  for (std::size_t i = 0; i < workers; ++i) threads_.emplace_back([this] { io_.run(); });
}

Runtime::~Runtime() { shutdown(); }

void Runtime::shutdown() {
  guard_.reset();
  // Resetting the guard alone would let run() go on until the pending tasks finished.
  io_.stop();
  for (auto& t : threads_)
    if (t.joinable() && t.get_id() != std::this_thread::get_id()) t.join();
  threads_.clear();
  // Queued jobs are dropped, but join() still waits for those already running, so a long one
  // delays the destructor.
  blocking_.stop();
  blocking_.join();
}

std::size_t Runtime::default_worker_count() { return 2; }

void Runtime::spawn(Task<void> task) {
  // The handler gets a null pointer when the task ends normally.
  asio::co_spawn(io_, std::move(task), [](const std::exception_ptr& e) {
    if (!e) return;
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& ex) {
      std::fprintf(stderr, "[runtime] task failed: %s\n", ex.what());
    } catch (...) {
      std::fprintf(stderr, "[runtime] task failed\n");
    }
  });
}

Task<void> sleep_for(std::chrono::milliseconds ms) {
  asio::steady_timer timer(co_await asio::this_coro::executor, ms);
  co_await timer.async_wait(asio::use_awaitable);
}

}  // namespace lexorin::runtime
