// The GTK main thread, for work that must run there (windows, clipboard, the page).
#pragma once

#include <functional>
#include <future>
#include <memory>
#include <type_traits>

namespace lexorin::shell {

bool on_main_thread();

// Runs `fn` on the main thread; on the main thread itself it runs at once.
// Calls from other threads run in order.
void run_on_main_thread(std::function<void()> fn);

// As run_on_main_thread, and returns `fn`'s value to the caller.
template <class F>
auto call_on_main_thread(F fn) -> std::invoke_result_t<F> {
  using R = std::invoke_result_t<F>;
  if (on_main_thread()) return fn();
  std::packaged_task<R()> task(std::move(fn));
  auto future = task.get_future();
  auto shared = std::make_shared<std::packaged_task<R()>>(std::move(task));
  run_on_main_thread([shared] { (*shared)(); });
  return future.get();
}

}  // namespace lexorin::shell
