// A single-sender watch channel: receivers see the latest value and can wait
// for the next change. Dropping the sender closes the channel and wakes every
// waiter. Safe to use from any thread.
#pragma once

#include <asio.hpp>
#include <asio/experimental/concurrent_channel.hpp>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "runtime/runtime.hpp"

namespace lexorin::runtime {

namespace detail {

// One waiter's wake-up signal: a buffered channel, so a wake that comes
// before the waiter suspends is not lost.
using Wakeup = asio::experimental::concurrent_channel<void(asio::error_code, bool)>;

template <class T>
struct WatchShared {
  std::mutex mutex;
  T value;
  std::uint64_t version = 0;
  bool closed = false;
  std::vector<std::weak_ptr<Wakeup>> waiters;

  explicit WatchShared(T initial) : value(std::move(initial)) {}

  // Called with the mutex held.
  void wake_all() {
    for (auto& weak : waiters)
      if (auto w = weak.lock()) w->try_send(asio::error_code{}, true);
    waiters.clear();
  }
};

}  // namespace detail

template <class T>
class WatchReceiver {
 public:
  explicit WatchReceiver(std::shared_ptr<detail::WatchShared<T>> shared) : shared_(std::move(shared)) {
    std::lock_guard lock(shared_->mutex);
    seen_ = shared_->version;
  }

  // A copy of the current value.
  T borrow() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->value;
  }
  // True when a value was sent after this receiver last looked.
  bool has_changed() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->version != seen_;
  }
  bool is_closed() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->closed;
  }

  // Waits for a send after the last one this receiver saw. Returns true for a
  // change, false when the sender is gone without a newer value.
  Task<bool> changed() {
    for (;;) {
      std::shared_ptr<detail::Wakeup> wakeup;
      {
        std::lock_guard lock(shared_->mutex);
        if (shared_->version != seen_) {
          seen_ = shared_->version;
          co_return true;
        }
        if (shared_->closed) co_return false;
        auto executor = co_await asio::this_coro::executor;
        wakeup = std::make_shared<detail::Wakeup>(executor, 1);
        // Waiters that lost a race (timed out, cancelled) leave expired entries behind.
        std::erase_if(shared_->waiters, [](const auto& w) { return w.expired(); });
        shared_->waiters.push_back(wakeup);
      }
      co_await wakeup->async_receive(asio::use_awaitable);
    }
  }

  // Waits until `pred(value)` holds; returns false when the channel closes first.
  template <class Pred>
  Task<bool> wait_for(Pred pred) {
    for (;;) {
      {
        std::lock_guard lock(shared_->mutex);
        seen_ = shared_->version;
        if (pred(shared_->value)) co_return true;
      }
      if (!co_await changed()) co_return pred(borrow());
    }
  }

 private:
  std::shared_ptr<detail::WatchShared<T>> shared_;
  std::uint64_t seen_ = 0;
};

template <class T>
class WatchSender {
 public:
  explicit WatchSender(T initial = T{})
      : shared_(std::make_shared<detail::WatchShared<T>>(std::move(initial))) {}
  WatchSender(WatchSender&&) noexcept = default;
  WatchSender& operator=(WatchSender&& other) noexcept {
    if (this != &other) {
      close();
      shared_ = std::move(other.shared_);
    }
    return *this;
  }
  WatchSender(const WatchSender&) = delete;
  WatchSender& operator=(const WatchSender&) = delete;
  ~WatchSender() { close(); }

  // Replaces the value and wakes every waiter.
  void send(T value) {
    std::lock_guard lock(shared_->mutex);
    shared_->value = std::move(value);
    ++shared_->version;
    shared_->wake_all();
  }
  WatchReceiver<T> subscribe() const { return WatchReceiver<T>(shared_); }
  T borrow() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->value;
  }

 private:
  void close() {
    if (!shared_) return;
    std::lock_guard lock(shared_->mutex);
    shared_->closed = true;
    shared_->wake_all();
  }

  std::shared_ptr<detail::WatchShared<T>> shared_;
};

// A new channel: the sender and a receiver made together.
template <class T>
std::pair<WatchSender<T>, WatchReceiver<T>> watch_channel(T initial = T{}) {
  WatchSender<T> sender(std::move(initial));
  auto receiver = sender.subscribe();
  return {std::move(sender), std::move(receiver)};
}

}  // namespace lexorin::runtime
