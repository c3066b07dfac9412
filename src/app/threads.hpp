// Short-lived plain threads: started, detached, never joined.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <thread>
#include <utility>

namespace lexorin::app {

// A thread that cannot be started is fatal: the road it belongs to has no other way on.
template <class F>
void spawn_thread(F body) {
  try {
    std::thread(std::move(body)).detach();
  } catch (const std::system_error&) {
    std::fputs("failed to spawn thread\n", stderr);
    std::abort();
  }
}

}  // namespace lexorin::app
