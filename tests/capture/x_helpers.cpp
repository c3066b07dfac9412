/*
 * Acts on the X server as a user or another client would: warps the pointer, sets the focus, maps
 * a window, holds a key down. Each helper opens a display connection of its own; the free
 * functions close it before they return, while the two classes keep it in their Impl until
 * destruction. When the connection cannot be opened, the object converts to false and its
 * destructor does nothing.
 */
#include "x_helpers.hpp"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace lexorin {

bool move_pointer(int x, int y) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  // With None as the source window the move is unconditional, and x and y count from the root
  // window's origin.
  XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, x, y);
  XSync(display, False);
  XCloseDisplay(display);
  return true;
}

bool focus_without_raise(unsigned long window) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  XSetInputFocus(display, window, RevertToParent, CurrentTime);
  XSync(display, False);
  Window focus = None;
  int revert = 0;
  // XSetInputFocus gives no verdict of its own, so the focus is read back and compared.
  XGetInputFocus(display, &focus, &revert);
  XCloseDisplay(display);
  return focus == window;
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

struct HeldShortcutKey::Impl {
  Display* display = nullptr;
  KeyCode key = 0;
  bool down = false;
};

HeldShortcutKey::HeldShortcutKey() : impl_(std::make_unique<Impl>()) {
  impl_->display = XOpenDisplay(nullptr);
  if (!impl_->display) return;
  Display* d = impl_->display;
  impl_->key = XKeysymToKeycode(d, XK_F9);
  // The grab comes before the fake press, so that this press activates it; AnyModifier lets it
  // match whatever modifiers or locks are on.
  XGrabKey(d, impl_->key, AnyModifier, DefaultRootWindow(d), False, GrabModeAsync, GrabModeAsync);
  XSync(d, False);
  XTestFakeKeyEvent(d, impl_->key, True, CurrentTime);
  XSync(d, False);
  impl_->down = true;
}

void HeldShortcutKey::release() {
  // A second call does nothing, as when the destructor runs after a test has released the key.
  if (!impl_->down) return;
  XTestFakeKeyEvent(impl_->display, impl_->key, False, CurrentTime);
  XSync(impl_->display, False);
  impl_->down = false;
}

HeldShortcutKey::~HeldShortcutKey() {
  if (!impl_->display) return;
  release();
  XUngrabKey(impl_->display, impl_->key, AnyModifier, DefaultRootWindow(impl_->display));
  XCloseDisplay(impl_->display);
}

HeldShortcutKey::operator bool() const { return impl_->down; }

}  // namespace lexorin
