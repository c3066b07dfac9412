// X11 connections and the window lookups the bridge and the reader need. Each operation takes
// the calling thread's own connection, which lives as long as the thread.
#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace lexorin::platform::x11 {

class Connection {
 public:
  Connection();  // the calling thread's connection to $DISPLAY
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  explicit operator bool() const { return display_ != nullptr; }
  Display* get() const { return display_; }
  ::Window root() const;
  Atom atom(const char* name) const;

 private:
  Display* display_;
};

// Catches the X errors of one connection on this thread for its lifetime.
class ErrorTrap {
 public:
  explicit ErrorTrap(Display* display);
  ~ErrorTrap();
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;
  // Syncs and tells whether an error arrived since the trap was set.
  bool failed();

 private:
  Display* display_;
  int error_code_ = 0;
  ErrorTrap* previous_;
  friend int trap_handler(Display*, XErrorEvent*);
};

// The window that has the focus: _NET_ACTIVE_WINDOW when the window manager
// keeps it, else the input focus walked up to its top-level window.
std::optional<::Window> active_window(const Connection& x);
// WM_CLASS's class part, as UTF-8 (invalid sequences replaced).
std::optional<std::string> window_class(const Connection& x, ::Window window);
// _NET_WM_PID.
std::optional<long> window_pid(const Connection& x, ::Window window);
// The process behind `window` on this machine: the _NET_WM_PID of the window or of its nearest
// ancestor that has one, unless WM_CLIENT_MACHINE names another host (a remote client's id
// means nothing here). None when nothing tells.
std::optional<long> local_pid(const Connection& x, ::Window window);
// The window that holds the selection `name` (PRIMARY, CLIPBOARD); none when nobody does.
std::optional<::Window> selection_owner(const Connection& x, const char* name);
// True when `window` is `ancestor` or lies inside it.
bool lies_inside(const Connection& x, ::Window window, ::Window ancestor);
// Top-level client windows, bottom of the stack first.
std::vector<::Window> client_windows_by_stacking(const Connection& x);
// The X server's current time, read through a property change on a window of our own.
Time server_time(const Connection& x);
// True once no key is down, false when `limit` passed first.
bool wait_until_keys_released(const Connection& x, std::chrono::milliseconds limit);

}  // namespace lexorin::platform::x11

#include "platform/linux/active_window.hpp"
