// Whether the shortcut's key is down, as the key grab's thread reports it. While it is down our
// grab holds the keyboard, so the application the user works in has lost its focus: a capture
// waits for the release, which the grab thread hands over as it arrives.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace lexorin::app {

class ShortcutKey {
 public:
  void press();
  void release();
  // True once the key is up (at once when it is up already), false when `limit` passed first.
  bool wait_released(std::chrono::milliseconds limit);

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool down_ = false;
};

}  // namespace lexorin::app
