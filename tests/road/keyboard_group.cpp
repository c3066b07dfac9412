/*
 * Locks the group over a short-lived connection, then reads the state back, since XkbLockGroup
 * only tells whether the request was sent.
 */
#include "keyboard_group.hpp"

#include <X11/XKBlib.h>

namespace lexorin::road {

bool activate_keyboard_group(unsigned group) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  XkbLockGroup(display, XkbUseCoreKbd, group);
  XkbStateRec state{};
  const bool active = XkbGetState(display, XkbUseCoreKbd, &state) == Success && state.group == group;
  XCloseDisplay(display);
  return active;
}

}  // namespace lexorin::road
