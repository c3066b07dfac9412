#include "shell/gtk/webview/caret.hpp"

#include <gtk/gtk.h>

namespace lexorin::shell::webview {

void hold_carets_steady() {
  GtkSettings* settings = gtk_settings_get_default();
  if (settings == nullptr) return;
  // A blink period of G_MAXINT ms: the caret shows for 12 days before its first blink, and every
  // move of the caret starts that over.
  g_object_set(settings, "gtk-cursor-blink", TRUE, "gtk-cursor-blink-time", G_MAXINT, nullptr);
}

}  // namespace lexorin::shell::webview
