// focus-thief <title> <window>
// Prints "ready" once it watches the desktop's active window; the moment a window titled exactly
// <title> becomes active, asks the window manager to activate <window> (a number, as xdotool gives
// it) instead, as a person clicking another window at once would, and exits 0. Exits 1 when no
// such window became active within 30 s.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

Display* display = nullptr;

int ignore_errors(Display*, XErrorEvent*) { return 0; }

Window active_window(Window root, Atom active) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, left = 0;
  unsigned char* data = nullptr;
  Window window = None;
  if (XGetWindowProperty(display, root, active, 0, 1, False, XA_WINDOW, &type, &format, &count, &left,
                         &data) == Success &&
      data && count == 1)
    window = *reinterpret_cast<Window*>(data);
  if (data) XFree(data);
  return window;
}

std::string title_of(Window w) {
  char* name = nullptr;
  std::string out;
  if (w != None && XFetchName(display, w, &name) && name) {
    out = name;
    XFree(name);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: focus-thief <title> <window>\n");
    return 2;
  }
  const std::string title = argv[1];
  const Window thief = std::strtoul(argv[2], nullptr, 0);
  display = XOpenDisplay(nullptr);
  if (!display) return 2;
  XSetErrorHandler(ignore_errors);
  const Window root = DefaultRootWindow(display);
  const Atom active = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
  XSelectInput(display, root, PropertyChangeMask);
  XSync(display, False);
  std::printf("ready\n");
  std::fflush(stdout);

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    while (XPending(display)) {
      XEvent e;
      XNextEvent(display, &e);
      if (e.type != PropertyNotify || e.xproperty.atom != active) continue;
      if (title_of(active_window(root, active)) != title) continue;
      XEvent request{};
      request.xclient.type = ClientMessage;
      request.xclient.window = thief;
      request.xclient.message_type = active;
      request.xclient.format = 32;
      request.xclient.data.l[0] = 2;  // on the user's behalf
      request.xclient.data.l[1] = static_cast<long>(e.xproperty.time);
      XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
      XSync(display, False);
      XCloseDisplay(display);
      return 0;
    }
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    poll(&fd, 1, 100);
  }
  XCloseDisplay(display);
  return 1;
}
