// An asynchronous mutex around a value: a task waiting for the lock suspends
// instead of blocking its worker, and the holder may keep it across waits.
#pragma once

#include <asio.hpp>
#include <asio/experimental/concurrent_channel.hpp>
#include <memory>
#include <utility>

#include "runtime/runtime.hpp"

namespace lexorin::runtime {

template <class T>
class AsyncMutex {
 public:
  class Guard {
   public:
    Guard(Guard&& other) noexcept : owner_(std::exchange(other.owner_, nullptr)) {}
    Guard& operator=(Guard&&) = delete;
    ~Guard() {
      if (owner_) owner_->unlock();
    }
    T& operator*() const { return owner_->value_; }
    T* operator->() const { return &owner_->value_; }

   private:
    friend class AsyncMutex;
    explicit Guard(AsyncMutex* owner) : owner_(owner) {}
    AsyncMutex* owner_;
  };

  // The channel needs an executor for its own bookkeeping only; waiters resume
  // on their own executors.
  explicit AsyncMutex(asio::any_io_executor executor, T initial = T{})
      : slot_(executor, 1), value_(std::move(initial)) {}

  // With no executor at hand, the bookkeeping goes to a context of the mutex's own that never
  // runs: Asio's default system executor would start a pool of threads of its own on first use.
  explicit AsyncMutex(T initial = T{})
      : own_(std::make_unique<asio::io_context>()),
        slot_(own_->get_executor(), 1),
        value_(std::move(initial)) {}

  // A token in the one-place channel means "held"; a second send waits until
  // the holder takes it out again.
  Task<Guard> lock() {
    co_await slot_.async_send(asio::error_code{}, true, asio::use_awaitable);
    co_return Guard(this);
  }

 private:
  void unlock() {
    slot_.try_receive([](asio::error_code, bool) {});
  }

  std::unique_ptr<asio::io_context> own_;  // declared before the channel, which uses it
  asio::experimental::concurrent_channel<void(asio::error_code, bool)> slot_;
  T value_;
};

}  // namespace lexorin::runtime
