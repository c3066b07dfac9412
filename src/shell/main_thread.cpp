#include <deque>
#include <mutex>
#include <thread>

#include "shell/core.hpp"

namespace lexorin::shell {

namespace {

// The one FIFO of calls for the main thread, drained by the GLib main loop.
struct MainQueue {
  std::mutex mutex;
  std::deque<std::function<void()>> calls;
  bool scheduled = false;
  bool attached = false;
  std::thread::id main;
};

MainQueue& queue() {
  static MainQueue q;
  return q;
}

gboolean drain(gpointer) {
  auto& q = queue();
  std::deque<std::function<void()>> calls;
  {
    std::lock_guard lock(q.mutex);
    calls.swap(q.calls);
    q.scheduled = false;
  }
  for (auto& call : calls) call();
  return G_SOURCE_REMOVE;
}

}  // namespace

void serve_main_thread_calls() {
  if (on_main_thread()) drain(nullptr);
}

bool on_main_thread() {
  auto& q = queue();
  std::lock_guard lock(q.mutex);
  return q.attached && q.main == std::this_thread::get_id();
}

void run_on_main_thread(std::function<void()> fn) {
  auto& q = queue();
  {
    std::unique_lock lock(q.mutex);
    if (q.attached && q.main != std::this_thread::get_id()) {
      q.calls.push_back(std::move(fn));
      if (!q.scheduled) {
        q.scheduled = true;
        g_idle_add_full(G_PRIORITY_DEFAULT, drain, nullptr, nullptr);
      }
      return;
    }
  }
  // On the main thread itself, or with no loop at all (before the
  // application runs, after it has ended): nobody else would run it.
  fn();
}

void attach_main_thread() {
  auto& q = queue();
  std::lock_guard lock(q.mutex);
  q.attached = true;
  q.main = std::this_thread::get_id();
}

void detach_main_thread() {
  auto& q = queue();
  std::deque<std::function<void()>> left;
  {
    std::lock_guard lock(q.mutex);
    q.attached = false;
    q.main = {};
    q.scheduled = false;
    left.swap(q.calls);
  }
  // Callers waiting for an answer get one instead of hanging.
  for (auto& call : left) call();
}

}  // namespace lexorin::shell
