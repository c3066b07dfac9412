#pragma once

#include <functional>

namespace lexorin::shell {
// Marks the calling thread as the one that runs the GTK loop.
void mark_main_thread();
bool on_main_thread();
void run_on_main_thread(std::function<void()> fn);
}  // namespace lexorin::shell
