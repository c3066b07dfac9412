/*
 * Warps the X pointer to root coordinates over a display connection opened and closed within the
 * call.
 */
#include "pointer.hpp"

#include <X11/Xlib.h>

namespace lexorin {

bool move_pointer(int x, int y) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, x, y);
  XSync(display, False);
  XCloseDisplay(display);
  return true;
}

}  // namespace lexorin
