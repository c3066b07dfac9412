// Keeps the application's windows off the X PRIMARY selection.
//
// Selecting text in a web view makes WebKitGTK claim PRIMARY, and GTK
// editors drop their own selection the moment they lose it: the text the
// user chose to replace in the source application would be gone before the
// paste. WebKitGTK has no setting for this and GTK 3's clipboard class is
// private, so the one call WebKit makes to claim a selection is taken here,
// ahead of GTK's own, and a claim of PRIMARY goes to a selection of the
// application's own instead. WebKit's data and its clear callback live on
// there exactly as they would have on PRIMARY; reading PRIMARY is untouched.
#include <dlfcn.h>
#include <gtk/gtk.h>

#include "shell/gtk/core.hpp"

namespace lexorin::shell {

namespace {

using SetWithData = gboolean (*)(GtkClipboard*, const GtkTargetEntry*, guint, GtkClipboardGetFunc,
                                 GtkClipboardClearFunc, gpointer);

SetWithData gtk_set_with_data() {
  static const auto real = reinterpret_cast<SetWithData>(dlsym(RTLD_NEXT, "gtk_clipboard_set_with_data"));
  return real;
}

}  // namespace

GtkClipboard* claimed_selection(GtkClipboard* clipboard) {
  if (clipboard == nullptr) return clipboard;
  GdkDisplay* display = gtk_clipboard_get_display(clipboard);
  if (clipboard != gtk_clipboard_get_for_display(display, GDK_SELECTION_PRIMARY)) return clipboard;
  return gtk_clipboard_get_for_display(display, gdk_atom_intern_static_string(kPrivateSelection));
}

bool primary_selection_kept() { return gtk_set_with_data() != nullptr; }

}  // namespace lexorin::shell

extern "C" __attribute__((visibility("default"))) gboolean gtk_clipboard_set_with_data(
    GtkClipboard* clipboard, const GtkTargetEntry* targets, guint n_targets, GtkClipboardGetFunc get_func,
    GtkClipboardClearFunc clear_func, gpointer user_data) {
  const auto real = lexorin::shell::gtk_set_with_data();
  if (real == nullptr) return FALSE;
  return real(lexorin::shell::claimed_selection(clipboard), targets, n_targets, get_func, clear_func,
              user_data);
}
