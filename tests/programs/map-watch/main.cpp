// map-watch <title>
// Prints, one line each as they happen, the mappings and unmappings of every top-level window titled
// exactly <title>, and every change of the active window (_NET_ACTIVE_WINDOW) and of the keyboard
// focus, until its standard input closes:
//   map <window> <override-redirect 0|1> <x> <y> <width> <height>   (root coordinates)
//   unmap <window>
//   active <window> <title>
//   focus <window> <title>
// A window that the window manager frames is followed through its frame. The first line, "ready",
// comes once the watch is in place.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <set>
#include <string>

#include "../follow_x_events.hpp"

namespace {

Display* display = nullptr;

int ignore_errors(Display*, XErrorEvent*) { return 0; }

std::string title_of(Window w) {
  char* name = nullptr;
  std::string out;
  if (XFetchName(display, w, &name) && name) {
    out = name;
    XFree(name);
  }
  return out;
}

Window active_window() {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, left = 0;
  unsigned char* data = nullptr;
  Window active = None;
  if (XGetWindowProperty(display, DefaultRootWindow(display),
                         XInternAtom(display, "_NET_ACTIVE_WINDOW", False), 0, 1, False, XA_WINDOW, &type,
                         &format, &count, &left, &data) == Success &&
      data && count == 1)
    active = *reinterpret_cast<Window*>(data);
  if (data) XFree(data);
  return active;
}

// Every window that exists now or is created later reports its own mapping and property changes.
std::set<Window> watched;
void watch(Window w) {
  if (!watched.insert(w).second) return;
  XSelectInput(display, w, StructureNotifyMask | PropertyChangeMask | SubstructureNotifyMask);
  Window root, parent, *kids = nullptr;
  unsigned count = 0;
  if (XQueryTree(display, w, &root, &parent, &kids, &count)) {
    for (unsigned i = 0; i < count; ++i) watch(kids[i]);
    if (kids) XFree(kids);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: map-watch <title>\n");
    return 2;
  }
  const std::string title = argv[1];
  display = XOpenDisplay(nullptr);
  if (!display) return 2;
  XSetErrorHandler(ignore_errors);
  const Window root = DefaultRootWindow(display);
  watched.insert(root);
  XSelectInput(display, root, SubstructureNotifyMask | PropertyChangeMask);
  watch(root);
  watched.insert(root);
  XSync(display, False);
  std::printf("ready\n");
  std::fflush(stdout);

  Window last_active = active_window(), last_focus = None;
  follow_x_events_until_stdin_closes(display, [&](XEvent& e) {
    if (e.type == CreateNotify) watch(e.xcreatewindow.window);
    // The server hands a destroyed window's number to later windows, of other clients too.
    if (e.type == DestroyNotify) watched.erase(e.xdestroywindow.window);
    if (e.type == MapNotify && e.xmap.event == e.xmap.window && title_of(e.xmap.window) == title) {
      XWindowAttributes a;
      int x = 0, y = 0;
      Window child;
      XGetWindowAttributes(display, e.xmap.window, &a);
      XTranslateCoordinates(display, e.xmap.window, root, 0, 0, &x, &y, &child);
      std::printf("map %lu %d %d %d %d %d\n", e.xmap.window, a.override_redirect ? 1 : 0, x, y, a.width,
                  a.height);
    }
    if (e.type == UnmapNotify && e.xunmap.event == e.xunmap.window && title_of(e.xunmap.window) == title)
      std::printf("unmap %lu\n", e.xunmap.window);
    if (e.type == PropertyNotify && e.xproperty.window == root) {
      const Window active = active_window();
      if (active != last_active) std::printf("active %lu %s\n", active, title_of(active).c_str());
      last_active = active;
    }
    Window focus = None;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    if (focus != last_focus) std::printf("focus %lu %s\n", focus, title_of(focus).c_str());
    last_focus = focus;
    std::fflush(stdout);
  });
  XCloseDisplay(display);
  return 0;
}
