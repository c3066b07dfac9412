/*
 * Passes a key's up or down state between threads: `release` wakes all waiters, and each one
 * checks `down_` again under the mutex.
 */
#include "app/shortcut_key.hpp"

namespace lexorin::app {

void ShortcutKey::press() {
  std::lock_guard lock(mutex_);
  down_ = true;
}

void ShortcutKey::release() {
  {
    std::lock_guard lock(mutex_);
    down_ = false;
  }
  changed_.notify_all();
}

bool ShortcutKey::wait_released(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, limit, [this] { return !down_; });
}

}  // namespace lexorin::app
