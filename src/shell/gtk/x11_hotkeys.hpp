// Key-combination grabs on the X server's root window, over a connection of
// our own with its own event thread. Lock keys (Caps Lock, Num Lock) do not
// matter: every combination is grabbed with each of their four states. A
// combination's key is found in every layout group of the keyboard, and the
// grab fires whichever group is active. The keyboard grab that a press sets
// off is let go at once, so the focused window keeps its focus while the key
// is held; the key's release is then read from the keyboard's state.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>

namespace lexorin::shell {

class X11Hotkeys {
 public:
  // Called on the event thread with the accelerator text as it was grabbed.
  // Auto-repeat is folded away: one press, then one release, which comes as soon as the key is up.
  using Callback = std::function<void(const std::string& accelerator, bool pressed)>;

  // Connects to $DISPLAY and starts the event thread.
  static std::expected<std::unique_ptr<X11Hotkeys>, std::string> open(Callback callback);
  ~X11Hotkeys();  // stops the thread and closes the connection, which drops every grab

  X11Hotkeys(const X11Hotkeys&) = delete;
  X11Hotkeys& operator=(const X11Hotkeys&) = delete;

  // Safe from any thread, the callback included. Grabbing a combination that
  // is already ours succeeds without a second grab.
  std::expected<void, std::string> grab(const std::string& accelerator);
  std::expected<void, std::string> ungrab(const std::string& accelerator);
  // Whether the accelerator, or another text of the same combination, is grabbed now.
  bool holds(const std::string& accelerator);

  struct Impl;

 private:
  explicit X11Hotkeys(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace lexorin::shell
