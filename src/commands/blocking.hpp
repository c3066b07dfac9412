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
  co_return co_await asio::co_spawn(
      pool, [f = std::move(f)]() mutable -> runtime::Task<R> { co_return f(); }, asio::use_awaitable);
}

}  // namespace lexorin::commands
