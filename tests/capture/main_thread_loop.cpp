// The shell's main-thread calls for a program that runs its own GTK loop.
#include "main_thread_loop.hpp"

#include <glib.h>

#include <functional>
#include <thread>

#include "shell/main_thread.hpp"

namespace lexorin::shell {

namespace {
std::thread::id main_id;

gboolean run_once(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

void drop(gpointer data) { delete static_cast<std::function<void()>*>(data); }
}  // namespace

void mark_main_thread() { main_id = std::this_thread::get_id(); }

bool on_main_thread() { return std::this_thread::get_id() == main_id; }

void run_on_main_thread(std::function<void()> fn) {
  if (on_main_thread()) return fn();
  g_idle_add_full(G_PRIORITY_DEFAULT, run_once, new std::function<void()>(std::move(fn)), drop);
}

}  // namespace lexorin::shell
