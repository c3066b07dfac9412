/*
 * Tells whether the active window is this process's; an unknown window or pid gives false.
 */
#include "platform/own_window.hpp"

#include <unistd.h>

#include "platform/linux/active_window.hpp"

namespace lexorin::platform {

bool own_window_is_active() {
  const auto active = active_window_info();
  return active && active->pid == static_cast<long>(getpid());
}

}  // namespace lexorin::platform
