#include "shell/global_shortcut.hpp"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <gdk/gdk.h>
#include <gdk/gdkx.h>

#include <mutex>
#include <optional>

#include "shell/app_handle.hpp"
#include "shell/command_args.hpp"
#include "shell/gtk/x11_hotkeys.hpp"

namespace lexorin::shell {

struct GlobalShortcutPlugin::Impl {
  std::mutex mutex;  // guards `app` and `hotkeys`
  std::optional<AppHandle> app;
  std::shared_ptr<X11Hotkeys> hotkeys;
};

namespace {

// A key grab does not move the focus, but the server tells the focused window
// that it went to the grab, and GTK then reports a focus loss: a press of the
// shortcut would look like the panel losing its focus. Focus changes caused by
// grabs are therefore dropped, and changes made while a grab lasts (a window
// manager switching windows on its own key grab) are passed on as plain ones.
GdkFilterReturn focus_without_grabs(GdkXEvent* raw, GdkEvent*, gpointer) {
  auto* xev = static_cast<XEvent*>(raw);
  if (xev->type != GenericEvent || xev->xcookie.data == nullptr) return GDK_FILTER_CONTINUE;
  if (xev->xcookie.evtype != XI_FocusIn && xev->xcookie.evtype != XI_FocusOut) return GDK_FILTER_CONTINUE;
  auto* focus = static_cast<XIFocusOutEvent*>(xev->xcookie.data);
  switch (focus->mode) {
    case XINotifyGrab:
    case XINotifyUngrab:
    case XINotifyPassiveGrab:
    case XINotifyPassiveUngrab:
      return GDK_FILTER_REMOVE;
    case XINotifyWhileGrabbed:
      focus->mode = XINotifyNormal;
      return GDK_FILTER_CONTINUE;
    default:
      return GDK_FILTER_CONTINUE;
  }
}

}  // namespace

GlobalShortcutPlugin::GlobalShortcutPlugin(Handler handler)
    : handler_(std::move(handler)), impl_(std::make_unique<Impl>()) {}

GlobalShortcutPlugin::~GlobalShortcutPlugin() = default;

void GlobalShortcutPlugin::start(const AppHandle& app) {
  // On the main thread, before any window event is delivered.
  gdk_window_add_filter(nullptr, focus_without_grabs, nullptr);
  std::lock_guard lock(impl_->mutex);
  impl_->app = app;
}

void GlobalShortcutPlugin::stop(const AppHandle&) {
  std::shared_ptr<X11Hotkeys> hotkeys;
  {
    std::lock_guard lock(impl_->mutex);
    hotkeys = std::move(impl_->hotkeys);
  }
  // Closing the connection drops the grabs; the event thread is joined here,
  // outside the lock, since it may be waiting for it to deliver an event.
  hotkeys.reset();
}

std::expected<void, std::string> GlobalShortcutPlugin::register_shortcut(const std::string& accelerator) {
  std::shared_ptr<X11Hotkeys> hotkeys;
  {
    std::lock_guard lock(impl_->mutex);
    if (!impl_->hotkeys) {
      // Events are delivered on the connection's own thread to the one handler.
      auto opened = X11Hotkeys::open([this](const std::string& accel, bool pressed) {
        std::optional<AppHandle> app;
        {
          std::lock_guard inner(impl_->mutex);
          app = impl_->app;
        }
        if (!app || !handler_) return;
        handler_(*app, ShortcutEvent{accel, pressed ? ShortcutState::Pressed : ShortcutState::Released});
      });
      if (!opened) return std::unexpected(opened.error());
      impl_->hotkeys = std::move(*opened);
    }
    hotkeys = impl_->hotkeys;
  }
  return hotkeys->grab(accelerator);
}

std::expected<void, std::string> GlobalShortcutPlugin::unregister_shortcut(const std::string& accelerator) {
  std::shared_ptr<X11Hotkeys> hotkeys;
  {
    std::lock_guard lock(impl_->mutex);
    hotkeys = impl_->hotkeys;
  }
  if (!hotkeys) return std::unexpected("The shortcut '" + accelerator + "' is not registered");
  return hotkeys->ungrab(accelerator);
}

bool GlobalShortcutPlugin::is_registered(const std::string& accelerator) {
  std::shared_ptr<X11Hotkeys> hotkeys;
  {
    std::lock_guard lock(impl_->mutex);
    hotkeys = impl_->hotkeys;
  }
  return hotkeys && hotkeys->holds(accelerator);
}

bool GlobalShortcutPlugin::handle(const AppHandle&, std::string_view op, InvokeRequest& req) {
  if (op != "register" && op != "unregister") return false;
  auto shortcut = args::string(req.args, req.command, "shortcut");
  if (!shortcut) {
    req.resolver.reject(shortcut.error());
    return true;
  }
  auto done = op == "register" ? register_shortcut(*shortcut) : unregister_shortcut(*shortcut);
  if (done)
    req.resolver.resolve(nullptr);
  else
    req.resolver.reject(done.error());
  return true;
}

}  // namespace lexorin::shell
