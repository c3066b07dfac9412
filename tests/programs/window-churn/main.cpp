// window-churn <title>
// Windows of the class "Churn" (instance "window-churn", this process's _NET_WM_PID), until its
// standard input closes:
//   <title>             mapped, and left alone
//   <title> hidden      never mapped
//   passing             made and destroyed again, without pause
// Prints "ready" once <title> is mapped.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

Display* display = nullptr;

Window make(const std::string& title) {
  const Window w = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 120, 80, 0, 0, 0xffffff);
  char instance[] = "window-churn", application[] = "Churn";
  XClassHint hint{instance, application};
  XSetClassHint(display, w, &hint);
  XStoreName(display, w, title.c_str());
  const long pid = getpid();
  XChangeProperty(display, w, XInternAtom(display, "_NET_WM_PID", False),
                  XInternAtom(display, "CARDINAL", False), 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&pid), 1);
  return w;
}

bool input_closed() {
  pollfd in{0, POLLIN, 0};
  if (poll(&in, 1, 0) <= 0) return false;
  char buffer[64];
  return read(0, buffer, sizeof buffer) <= 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: window-churn <title>\n");
    return 2;
  }
  display = XOpenDisplay(nullptr);
  if (!display) return 2;
  const std::string title = argv[1];
  const Window steady = make(title);
  XSelectInput(display, steady, StructureNotifyMask);
  XMapWindow(display, steady);
  for (XEvent e; XNextEvent(display, &e), e.type != MapNotify;) {
  }
  make(title + " hidden");
  XSync(display, False);
  std::printf("ready\n");
  std::fflush(stdout);

  while (!input_closed()) {
    // Each lives for a round trip, long enough to be listed by a search and gone when it reads it.
    const Window passing = make("passing");
    XSync(display, False);
    XDestroyWindow(display, passing);
    XSync(display, False);
  }
  XCloseDisplay(display);
  return 0;
}
