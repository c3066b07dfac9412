// click-catcher <title>
// A window titled <title> that covers the whole screen, below the windows mapped after it. Prints
// "ready" once it is on screen, then one line per button press it receives, until its standard
// input closes:
//   press <button> <x> <y>   (root coordinates)
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>

#include "../follow_x_events.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: click-catcher <title>\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 2;
  const int screen = DefaultScreen(display);
  const int width = DisplayWidth(display, screen), height = DisplayHeight(display, screen);
  const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, width, height, 0,
                                            BlackPixel(display, screen), 0x2e5c8a);
  // Placed where the program says: the window manager keeps it over the whole screen.
  XSizeHints hints{};
  hints.flags = USPosition | USSize;
  hints.width = width;
  hints.height = height;
  XSetWMNormalHints(display, window, &hints);
  XStoreName(display, window, argv[1]);
  XSelectInput(display, window, ButtonPressMask | ExposureMask | StructureNotifyMask);
  XMapWindow(display, window);
  for (;;) {
    XEvent e;
    XNextEvent(display, &e);
    if (e.type == MapNotify) break;
  }
  std::printf("ready\n");
  std::fflush(stdout);

  follow_x_events_until_stdin_closes(display, [](const XEvent& e) {
    if (e.type != ButtonPress) return;
    std::printf("press %u %d %d\n", e.xbutton.button, e.xbutton.x_root, e.xbutton.y_root);
    std::fflush(stdout);
  });
  XCloseDisplay(display);
  return 0;
}
