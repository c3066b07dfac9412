#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "shell/gtk/core.hpp"

namespace lexorin::shell {

namespace {

// Items handed to the main thread together: the batch grows while it is the
// last call in the queue, and runs once with all its items.
struct Batch {
  const void* key = nullptr;
  std::vector<std::string> items;
  BatchDelivery deliver;
};

struct Call {
  std::function<void()> fn;
  std::shared_ptr<Batch> batch;  // set for a batch; appended to only while queued

  void operator()() const {
    if (batch) {
      batch->deliver(std::move(batch->items));
    } else {
      fn();
    }
  }
};

// The one FIFO of calls for the main thread, drained by the GLib main loop.
struct MainQueue {
  std::mutex mutex;
  std::deque<Call> calls;
  bool scheduled = false;
  bool attached = false;
  std::thread::id main;
};

MainQueue& queue() {
  static MainQueue q;
  return q;
}

gboolean drain(gpointer);

// With the queue's lock held.
void schedule(MainQueue& q) {
  if (q.scheduled) return;
  q.scheduled = true;
  g_idle_add_full(G_PRIORITY_DEFAULT, drain, nullptr, nullptr);
}

gboolean drain(gpointer) {
  auto& q = queue();
  std::deque<Call> calls;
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
      q.calls.push_back(Call{std::move(fn), nullptr});
      schedule(q);
      return;
    }
  }
  // On the main thread itself, or with no loop at all (before the
  // application runs, after it has ended): nobody else would run it.
  fn();
}

void run_batched_on_main_thread(const void* key, std::string item, BatchDelivery deliver) {
  auto& q = queue();
  {
    std::unique_lock lock(q.mutex);
    if (q.attached && q.main != std::this_thread::get_id()) {
      // Only the queue's last call may take the item: a call queued after the
      // batch must still run after everything handed in before it.
      if (!q.calls.empty() && q.calls.back().batch && q.calls.back().batch->key == key) {
        q.calls.back().batch->items.push_back(std::move(item));
        return;
      }
      auto batch = std::make_shared<Batch>();
      batch->key = key;
      batch->items.push_back(std::move(item));
      batch->deliver = std::move(deliver);
      q.calls.push_back(Call{nullptr, std::move(batch)});
      schedule(q);
      return;
    }
  }
  std::vector<std::string> items;
  items.push_back(std::move(item));
  deliver(std::move(items));
}

void attach_main_thread() {
  auto& q = queue();
  std::lock_guard lock(q.mutex);
  q.attached = true;
  q.main = std::this_thread::get_id();
}

void detach_main_thread() {
  auto& q = queue();
  std::deque<Call> left;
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
