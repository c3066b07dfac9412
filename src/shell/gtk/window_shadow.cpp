// A window that must have no shadow says so in the terms compositing managers read: the shadow
// width of its frame extents (GTK's client-side decoration hint, read by the managers of GNOME,
// KDE and Xfce, which then leave the window's margin to it and draw no shadow of their own), and
// compton's and picom's per-window shadow switch.
#include <X11/Xatom.h>
#include <gdk/gdkx.h>

#include <cmath>

#include "shell/gtk/core.hpp"

namespace lexorin::shell {

void decline_compositor_shadow(NativeWindow& w) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w.window));
  if (gdk == nullptr || !GDK_IS_X11_WINDOW(gdk)) return;
  // A card window's clear margin is where its page draws the card's own shadow.
  const int margin = w.card ? static_cast<int>(std::lround(w.card->inset)) : 0;
  gdk_window_set_shadow_width(gdk, margin, margin, margin, margin);
  Display* display = GDK_WINDOW_XDISPLAY(gdk);
  const long none = 0;
  XChangeProperty(display, GDK_WINDOW_XID(gdk), XInternAtom(display, "_COMPTON_SHADOW", False), XA_CARDINAL,
                  32, PropModeReplace, reinterpret_cast<const unsigned char*>(&none), 1);
}

}  // namespace lexorin::shell
