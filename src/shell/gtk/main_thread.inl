#pragma once
#include <future>

namespace lexorin::shell {

bool on_main_thread();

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
