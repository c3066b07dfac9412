// screen-frames <window title> <milliseconds> <folder>
// Waits for the top-level window titled exactly <title> (at least 100x100 pixels) to be mapped, then
// for <milliseconds> writes what the screen shows where that window is, each time the screen
// changes, as binary PPM files <folder>/<n>.ppm; one line "<n> <ms since the mapping>" per file on
// standard output. The first line, "ready", comes once the watch is in place. Reading the screen,
// not the window, shows what a compositing manager lets through.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

Display* display = nullptr;

int ignore_errors(Display*, XErrorEvent*) { return 0; }

std::optional<Window> find(Window under, const std::string& title) {
  char* name = nullptr;
  if (XFetchName(display, under, &name) && name) {
    const bool same = title == name;
    XFree(name);
    XWindowAttributes a;
    if (same && XGetWindowAttributes(display, under, &a) && a.width >= 100 && a.height >= 100) return under;
  }
  Window root, parent, *kids = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, under, &root, &parent, &kids, &count)) return std::nullopt;
  std::optional<Window> found;
  for (unsigned i = 0; i < count && !found; ++i) found = find(kids[i], title);
  if (kids) XFree(kids);
  return found;
}

bool write_frame(Window w, const std::string& path) {
  XWindowAttributes a, screen;
  const Window root = DefaultRootWindow(display);
  if (!XGetWindowAttributes(display, w, &a) || a.map_state != IsViewable) return false;
  XGetWindowAttributes(display, root, &screen);
  int x = 0, y = 0;
  Window child;
  XTranslateCoordinates(display, w, root, 0, 0, &x, &y, &child);
  if (x < 0 || y < 0 || x + a.width > screen.width || y + a.height > screen.height) return false;
  XImage* image = XGetImage(display, root, x, y, a.width, a.height, AllPlanes, ZPixmap);
  if (!image) return false;
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << a.width << " " << a.height << "\n255\n";
  for (int yy = 0; yy < a.height; ++yy)
    for (int xx = 0; xx < a.width; ++xx) {
      const unsigned long p = XGetPixel(image, xx, yy);
      const char rgb[3] = {static_cast<char>((p >> 16) & 255), static_cast<char>((p >> 8) & 255),
                           static_cast<char>(p & 255)};
      out.write(rgb, 3);
    }
  XDestroyImage(image);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: screen-frames <window title> <milliseconds> <folder>\n");
    return 2;
  }
  const std::string title = argv[1], folder = argv[3];
  const double watch_ms = std::atof(argv[2]);
  display = XOpenDisplay(nullptr);
  if (!display) return 2;
  XSetErrorHandler(ignore_errors);
  int damage_event = 0, damage_error = 0;
  if (!XDamageQueryExtension(display, &damage_event, &damage_error)) return 2;
  const auto window = find(DefaultRootWindow(display), title);
  if (!window) {
    std::fprintf(stderr, "no window titled \"%s\"\n", title.c_str());
    return 1;
  }
  XSelectInput(display, *window, StructureNotifyMask);
  const Damage damage = XDamageCreate(display, DefaultRootWindow(display), XDamageReportNonEmpty);
  XSync(display, False);
  std::printf("ready\n");
  std::fflush(stdout);

  using Clock = std::chrono::steady_clock;
  std::optional<Clock::time_point> mapped;
  int n = 0;
  pollfd fd{ConnectionNumber(display), POLLIN, 0};
  const auto since = [&] {
    return std::chrono::duration<double, std::milli>(Clock::now() - *mapped).count();
  };
  while (!mapped || since() < watch_ms) {
    if (!XPending(display)) {
      poll(&fd, 1, 5);
      continue;
    }
    XEvent e;
    XNextEvent(display, &e);
    if (e.type == MapNotify && e.xmap.window == *window && !mapped) mapped = Clock::now();
    if (e.type == damage_event + XDamageNotify) {
      XDamageSubtract(display, damage, None, None);
      if (mapped && write_frame(*window, folder + "/" + std::to_string(n) + ".ppm")) {
        std::printf("%d %.1f\n", n++, since());
        std::fflush(stdout);
      }
    }
  }
  XDamageDestroy(display, damage);
  XCloseDisplay(display);
  return 0;
}
