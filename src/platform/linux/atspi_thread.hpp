// The one thread that talks to AT-SPI. The client library is not thread-safe and
// dispatches its connection's messages from inside its calls, so every use of it
// runs on this thread, whose own main context also serves the connection.
#pragma once

#include <functional>
#include <future>
#include <memory>
#include <type_traits>

namespace lexorin::platform::atspi {

// Started on first use; lives until the process ends.
void post(std::function<void()> job);
bool on_atspi_thread();
// False when the accessibility bus could not be reached at start.
bool available();

template <class F>
auto run(F fn) -> std::invoke_result_t<F> {
  using R = std::invoke_result_t<F>;
  if (on_atspi_thread()) return fn();
  auto task = std::make_shared<std::packaged_task<R()>>(std::move(fn));
  auto result = task->get_future();
  post([task] { (*task)(); });
  return result.get();
}

// An owned reference to an AtspiAccessible, released on the AT-SPI thread.
std::shared_ptr<void> adopt(void* accessible);

}  // namespace lexorin::platform::atspi
