#include "x_helpers.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace lexorin {

bool move_pointer(int x, int y) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, x, y);
  XSync(display, False);
  XCloseDisplay(display);
  return true;
}

struct ClasslessWindow::Impl {
  Display* display = nullptr;
  Window window = None;
};

ClasslessWindow::ClasslessWindow() : impl_(std::make_unique<Impl>()) {
  impl_->display = XOpenDisplay(nullptr);
  if (!impl_->display) return;
  Display* d = impl_->display;
  impl_->window = XCreateSimpleWindow(d, DefaultRootWindow(d), 10, 10, 200, 100, 0, 0, 0xffffff);
  XStoreName(d, impl_->window, "no class");
  // Without a WM_HINTS input field some window managers never give the focus.
  XWMHints hints{};
  hints.flags = InputHint;
  hints.input = True;
  XSetWMHints(d, impl_->window, &hints);
  XMapRaised(d, impl_->window);
  XSync(d, False);
}

ClasslessWindow::~ClasslessWindow() {
  if (!impl_->display) return;
  if (impl_->window != None) XDestroyWindow(impl_->display, impl_->window);
  XCloseDisplay(impl_->display);
}

ClasslessWindow::operator bool() const { return impl_->window != None; }

}  // namespace lexorin
