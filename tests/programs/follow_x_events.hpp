// For the test programs that follow X events for as long as the test script that started them
// runs: they end when their standard input closes, with the script.
#pragma once

#include <X11/Xlib.h>
#include <poll.h>
#include <unistd.h>

// Hands every event of `display` to `on_event`, as it comes, until standard input closes.
template <class OnEvent>
void follow_x_events_until_stdin_closes(Display* display, OnEvent on_event) {
  pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {0, POLLIN, 0}};
  for (;;) {
    while (XPending(display)) {
      XEvent e;
      XNextEvent(display, &e);
      on_event(e);
    }
    if (poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents) {
      char buffer[64];
      if (read(0, buffer, sizeof buffer) <= 0) return;
    }
  }
}
