// A task started on an executor whose outcome can be awaited later, by one or
// several tasks, or never: dropping every handle leaves the task running.
#pragma once

#include <asio.hpp>
#include <exception>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "runtime/runtime.hpp"
#include "runtime/watch.hpp"

namespace lexorin::runtime {

// Why a task gave no value: it threw, or it was destroyed before it finished.
struct TaskFailure {
  std::string description;
};

template <class T>
class TaskHandle {
 public:
  using Outcome = std::expected<T, TaskFailure>;

  // Waits for the task's end and returns a copy of its outcome.
  Task<Outcome> join() const {
    auto done = state_->done.subscribe();
    co_await done.wait_for([](bool v) { return v; });
    std::lock_guard lock(state_->mutex);
    if (state_->outcome) co_return *state_->outcome;
    co_return std::unexpected(TaskFailure{"task dropped before it finished"});
  }

  // Waits for the task's end without looking at its outcome.
  Task<void> wait() const {
    auto done = state_->done.subscribe();
    co_await done.wait_for([](bool v) { return v; });
  }

  bool finished() const { return state_->done.borrow(); }

  template <class U>
  friend std::shared_ptr<TaskHandle<U>> spawn_task(asio::any_io_executor executor, Task<U> task);

 private:
  struct State {
    std::mutex mutex;
    std::optional<Outcome> outcome;
    WatchSender<bool> done{false};
  };

  // Marks the task finished even when the runtime destroys its frame early.
  struct Finisher {
    std::shared_ptr<State> state;
    ~Finisher() { state->done.send(true); }
  };

  std::shared_ptr<State> state_ = std::make_shared<State>();
};

inline std::string describe_exception(const std::exception_ptr& e) {
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    return ex.what();
  } catch (...) {
    return "unknown exception";
  }
}

template <class T>
std::shared_ptr<TaskHandle<T>> spawn_task(asio::any_io_executor executor, Task<T> task) {
  auto handle = std::make_shared<TaskHandle<T>>();
  auto state = handle->state_;
  asio::co_spawn(
      executor,
      [](std::shared_ptr<typename TaskHandle<T>::State> state, Task<T> task) -> Task<void> {
        typename TaskHandle<T>::Finisher finisher{state};
        std::optional<typename TaskHandle<T>::Outcome> outcome;
        try {
          outcome.emplace(co_await std::move(task));
        } catch (...) {
          outcome.emplace(std::unexpected(TaskFailure{describe_exception(std::current_exception())}));
        }
        std::lock_guard lock(state->mutex);
        state->outcome = std::move(outcome);
      }(state, std::move(task)),
      asio::detached);
  return handle;
}

}  // namespace lexorin::runtime
