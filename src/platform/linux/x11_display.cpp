#include "platform/linux/x11_display.hpp"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <glib.h>
#include <unistd.h>

#include <memory>
#include <mutex>
#include <thread>

#include "handles/glib.hpp"
#include "handles/x11.hpp"

namespace lexorin::platform::x11 {

namespace {

thread_local ErrorTrap* current_trap = nullptr;
XErrorHandler previous_handler = nullptr;

// A window property as 32-bit items (longs on the client side).
std::vector<unsigned long> cardinal_property(const Connection& x, ::Window window, const char* name,
                                             Atom type) {
  Atom actual_type = None;
  int format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* raw = nullptr;
  ErrorTrap trap(x.get());
  const int status = XGetWindowProperty(x.get(), window, x.atom(name), 0, 4096, False, type, &actual_type,
                                        &format, &count, &remaining, &raw);
  const handles::XPtr<unsigned char> data(raw);
  if (trap.failed() || status != Success || format != 32 || !data) return {};
  const auto* items = reinterpret_cast<const unsigned long*>(data.get());
  return {items, items + count};
}

bool has_property(const Connection& x, ::Window window, const char* name) {
  Atom actual_type = None;
  int format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* raw = nullptr;
  ErrorTrap trap(x.get());
  XGetWindowProperty(x.get(), window, x.atom(name), 0, 0, False, AnyPropertyType, &actual_type, &format,
                     &count, &remaining, &raw);
  const handles::XPtr<unsigned char> data(raw);
  return !trap.failed() && actual_type != None;
}

}  // namespace

int trap_handler(Display* display, XErrorEvent* event) {
  for (ErrorTrap* trap = current_trap; trap; trap = trap->previous_) {
    if (trap->display_ == display) {
      if (trap->error_code_ == 0) trap->error_code_ = event->error_code;
      return 0;
    }
  }
  // Errors of connections we do not trap belong to whoever installed the handler before us.
  return previous_handler ? previous_handler(display, event) : 0;
}

ErrorTrap::ErrorTrap(Display* display) : display_(display), previous_(current_trap) {
  static std::once_flag installed;
  std::call_once(installed, [] { previous_handler = XSetErrorHandler(trap_handler); });
  current_trap = this;
}

ErrorTrap::~ErrorTrap() { current_trap = previous_; }

bool ErrorTrap::failed() {
  XSync(display_, False);
  return error_code_ != 0;
}

namespace {

// Opening a connection costs a millisecond or more, and one opening of the panel looks at the
// active window several times on one thread: each thread keeps its connection until it ends.
// A thread that found no display tries again at its next use.
Display* thread_display() {
  thread_local handles::XDisplay display;
  if (!display) display.reset(XOpenDisplay(nullptr));
  return display.get();
}

}  // namespace

Connection::Connection() : display_(thread_display()) {}

Connection::~Connection() {
  // What the operation sent is done with, its errors reported, before the next one starts.
  if (display_) XSync(display_, False);
}

::Window Connection::root() const { return DefaultRootWindow(display_); }

Atom Connection::atom(const char* name) const { return XInternAtom(display_, name, False); }

std::optional<::Window> active_window(const Connection& x) {
  // A window manager that keeps the property is the authority, also before it has set it.
  if (has_property(x, x.root(), "_NET_ACTIVE_WINDOW") ||
      has_property(x, x.root(), "_NET_SUPPORTING_WM_CHECK")) {
    const auto active = cardinal_property(x, x.root(), "_NET_ACTIVE_WINDOW", XA_WINDOW);
    if (active.empty() || active[0] == None) return std::nullopt;
    return static_cast<::Window>(active[0]);
  }
  // No window manager: walk the input focus up to its top-level window.
  ::Window focus = None;
  int revert = 0;
  XGetInputFocus(x.get(), &focus, &revert);
  if (focus == None || focus == PointerRoot || focus == x.root()) return std::nullopt;
  ErrorTrap trap(x.get());
  ::Window window = focus;
  for (int depth = 0; depth < 64; ++depth) {
    ::Window root = None, parent = None, *raw = nullptr;
    unsigned int count = 0;
    const Status ok = XQueryTree(x.get(), window, &root, &parent, &raw, &count);
    const handles::XPtr<::Window> children(raw);
    if (!ok) return std::nullopt;
    if (parent == root || parent == None) break;
    window = parent;
  }
  if (trap.failed()) return std::nullopt;
  return window;
}

std::optional<std::string> window_class(const Connection& x, ::Window window) {
  XClassHint hint{};
  ErrorTrap trap(x.get());
  const Status ok = XGetClassHint(x.get(), window, &hint);
  const handles::XPtr<char> name(hint.res_name), klass(hint.res_class);
  if (trap.failed() || !ok || !klass) return std::nullopt;
  return platform::valid_utf8(klass.get());
}

std::optional<long> window_pid(const Connection& x, ::Window window) {
  const auto pid = cardinal_property(x, window, "_NET_WM_PID", XA_CARDINAL);
  if (pid.empty()) return std::nullopt;
  return static_cast<long>(pid[0]);
}

namespace {

std::optional<::Window> parent_of(const Connection& x, ::Window window) {
  ErrorTrap trap(x.get());
  ::Window root = None, parent = None, *raw = nullptr;
  unsigned int count = 0;
  const Status ok = XQueryTree(x.get(), window, &root, &parent, &raw, &count);
  const handles::XPtr<::Window> children(raw);
  if (trap.failed() || !ok || parent == None || parent == root) return std::nullopt;
  return parent;
}

// False only when WM_CLIENT_MACHINE names a host other than this one.
bool on_this_machine(const Connection& x, ::Window window) {
  XTextProperty machine{};
  ErrorTrap trap(x.get());
  const Status ok = XGetWMClientMachine(x.get(), window, &machine);
  const handles::XPtr<unsigned char> value(machine.value);
  if (trap.failed() || !ok || !value || machine.format != 8) return true;
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) != 0) return true;
  return std::string(reinterpret_cast<const char*>(value.get()), machine.nitems) == host;
}

}  // namespace

std::optional<long> local_pid(const Connection& x, ::Window window) {
  // Up to the client's own top-level window (the one with WM_STATE), never into the window
  // manager's frame around it. Windows nest a few levels at most; the bound keeps a broken
  // tree from looping.
  std::optional<::Window> at = window;
  for (int depth = 0; at && depth < 64; ++depth, at = parent_of(x, *at)) {
    if (const auto pid = window_pid(x, *at)) {
      if (!on_this_machine(x, *at)) return std::nullopt;
      return pid;
    }
    if (has_property(x, *at, "WM_STATE")) break;
  }
  return std::nullopt;
}

std::optional<::Window> selection_owner(const Connection& x, const char* name) {
  const ::Window owner = XGetSelectionOwner(x.get(), x.atom(name));
  if (owner == None) return std::nullopt;
  return owner;
}

bool lies_inside(const Connection& x, ::Window window, ::Window ancestor) {
  std::optional<::Window> at = window;
  for (int depth = 0; at && depth < 64; ++depth, at = parent_of(x, *at))
    if (*at == ancestor) return true;
  return false;
}

std::vector<::Window> client_windows_by_stacking(const Connection& x) {
  for (const char* name : {"_NET_CLIENT_LIST_STACKING", "_NET_CLIENT_LIST"}) {
    if (!has_property(x, x.root(), name)) continue;
    const auto items = cardinal_property(x, x.root(), name, XA_WINDOW);
    return {items.begin(), items.end()};
  }
  // Without a window manager the root's children are the top-level windows, bottom first.
  ErrorTrap trap(x.get());
  ::Window root = None, parent = None, *raw = nullptr;
  unsigned int count = 0;
  std::vector<::Window> windows;
  const Status ok = XQueryTree(x.get(), x.root(), &root, &parent, &raw, &count);
  const handles::XPtr<::Window> children(raw);
  if (ok && children) windows.assign(children.get(), children.get() + count);
  if (trap.failed()) return {};
  return windows;
}

Time server_time(const Connection& x) {
  XSetWindowAttributes attributes{};
  attributes.event_mask = PropertyChangeMask;
  ErrorTrap trap(x.get());
  const ::Window probe = XCreateWindow(x.get(), x.root(), -10, -10, 1, 1, 0, 0, InputOnly, CopyFromParent,
                                       CWEventMask, &attributes);
  const Atom stamp = x.atom("_LEXORIN_TIMESTAMP");
  XChangeProperty(x.get(), probe, stamp, XA_STRING, 8, PropModeAppend, nullptr, 0);
  if (trap.failed()) return CurrentTime;  // no window, so no event to wait for
  XEvent event{};
  XWindowEvent(x.get(), probe, PropertyChangeMask, &event);
  XDestroyWindow(x.get(), probe);
  XFlush(x.get());
  return event.xproperty.time;
}

bool wait_until_keys_released(const Connection& x, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    char keys[32] = {};
    XQueryKeymap(x.get(), keys);
    bool any = false;
    for (char k : keys) any = any || k != 0;
    if (!any) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // A keymap query is one short round trip; a coarse step here delays every held-key capture.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace lexorin::platform::x11

namespace lexorin::platform {

std::string valid_utf8(std::string_view bytes) {
  const handles::GCharPtr valid(g_utf8_make_valid(bytes.data(), static_cast<gssize>(bytes.size())));
  return valid.get();
}

std::optional<ActiveWindowInfo> active_window_info() {
  x11::Connection x;
  if (!x) return std::nullopt;
  const auto window = x11::active_window(x);
  if (!window) return std::nullopt;
  return ActiveWindowInfo{*window, x11::window_class(x, *window), x11::local_pid(x, *window)};
}

PrimaryHolder primary_holder(const ActiveWindowInfo& active) {
  x11::Connection x;
  if (!x) return PrimaryHolder::kUnknown;
  const auto owner = x11::selection_owner(x, "PRIMARY");
  if (!owner) return PrimaryHolder::kNobody;
  // Terminals own it from a window inside their own; toolkits such as GTK from a hidden
  // window of the same process.
  if (x11::lies_inside(x, *owner, active.window)) return PrimaryHolder::kThisApplication;
  const auto owner_pid = x11::local_pid(x, *owner);
  if (!owner_pid || !active.pid) return PrimaryHolder::kUnknown;
  return *owner_pid == *active.pid ? PrimaryHolder::kThisApplication : PrimaryHolder::kAnotherApplication;
}

bool wait_until_keys_released(std::chrono::milliseconds limit) {
  x11::Connection x;
  return !x || x11::wait_until_keys_released(x, limit);
}

}  // namespace lexorin::platform
