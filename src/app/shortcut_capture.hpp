// The shortcut's capture, one at a time: a press while a capture runs is part of the same request,
// never a second opening later (a second capture would read the panel the first one opened).
#pragma once

#include <atomic>

namespace lexorin::app {

class ShortcutCapture {
 public:
  // True when no capture was running: the caller's capture runs now, until `end`.
  bool begin() { return !running_.exchange(true); }
  void end() { running_.store(false); }

 private:
  std::atomic<bool> running_{false};
};

}  // namespace lexorin::app
