#include "platform/linux/atspi_thread.hpp"

#include <atspi/atspi.h>

#include <thread>

namespace lexorin::platform::atspi {

namespace {

constexpr int kCallTimeoutMs = 1500;

struct Worker {
  GMainContext* context = g_main_context_new();
  std::thread::id id;
  bool ready = false;
  std::thread thread;

  Worker() {
    std::promise<void> started;
    auto done = started.get_future();
    thread = std::thread([this, &started] {
      g_main_context_push_thread_default(context);
      id = std::this_thread::get_id();
      // 0: initialised now, 1: already initialised elsewhere in this process.
      ready = atspi_init() <= 1;
      if (ready) {
        atspi_set_main_context(context);
        // An application that does not answer holds the capture for at most this long, also
        // in its first seconds (the library's default then is 15 s).
        atspi_set_timeout(kCallTimeoutMs, kCallTimeoutMs);
      }
      started.set_value();
      GMainLoop* loop = g_main_loop_new(context, FALSE);
      g_main_loop_run(loop);
    });
    done.wait();
    thread.detach();
  }
};

// Made on first use and never destroyed: jobs and releases may come until the process ends.
Worker& worker() {
  static Worker* instance = new Worker();
  return *instance;
}

gboolean run_job(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

void free_job(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

void post(std::function<void()> job) {
  g_main_context_invoke_full(worker().context, G_PRIORITY_DEFAULT, run_job,
                             new std::function<void()>(std::move(job)), free_job);
}

bool on_atspi_thread() { return std::this_thread::get_id() == worker().id; }

bool available() { return worker().ready; }

std::shared_ptr<void> adopt(void* accessible) {
  if (!accessible) return nullptr;
  return std::shared_ptr<void>(accessible, [](void* p) {
    if (on_atspi_thread())
      g_object_unref(p);
    else
      post([p] { g_object_unref(p); });
  });
}

}  // namespace lexorin::platform::atspi
