// Runs a blocking call (a libcurl transfer) on the blocking pool and resumes
// the awaiting task on its own executor; no worker thread waits meanwhile.
#pragma once

#include <type_traits>
#include <utility>

#include "runtime/runtime.hpp"

namespace lexorin::commands {

template <class F>
auto run_blocking(asio::any_io_executor pool, F f) -> runtime::Task<std::invoke_result_t<F>> {
  using R = std::invoke_result_t<F>;
  // The coroutine lambda captures only a pointer: GCC 12 destroys a coroutine
  // lambda's non-trivial captures twice. `f` lives in this frame, which waits.
  co_return co_await asio::co_spawn(
      pool, [fp = &f]() -> runtime::Task<R> { co_return (*fp)(); }, asio::use_awaitable);
}

}  // namespace lexorin::commands
