// selection-owner <selection>
// Prints the window that owns the X selection named <selection> (PRIMARY, CLIPBOARD,
// CLIPBOARD_MANAGER...) as a decimal number, or "none". Exits 2 without a display.
#include <X11/Xlib.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: selection-owner <selection>\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return 2;
  const Window owner = XGetSelectionOwner(display, XInternAtom(display, argv[1], False));
  if (owner == None)
    std::printf("none\n");
  else
    std::printf("%lu\n", owner);
  XCloseDisplay(display);
  return 0;
}
