// Runs a task on a strand of the caller's executor. A parallel group (`a || b`)
// launched on the multi-threaded io_context lets one operation's completion clear
// the group's cancellation slots while another is still being launched; on a
// strand the launch and every completion run one at a time.
#pragma once

#include <asio.hpp>
#include <utility>

#include "runtime/runtime.hpp"

namespace lexorin::runtime {

template <class T>
Task<T> on_strand(Task<T> task) {
  auto strand = asio::make_strand(co_await asio::this_coro::executor);
  auto joined = asio::co_spawn(std::move(strand), std::move(task), asio::use_awaitable);
  co_return co_await std::move(joined);
}

}  // namespace lexorin::runtime
