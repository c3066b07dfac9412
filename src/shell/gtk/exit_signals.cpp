#include "shell/exit_signals.hpp"

#include <glib-unix.h>

#include <csignal>

#include "shell/app_handle.hpp"

namespace lexorin::shell {

// SIGTERM, SIGINT and SIGHUP (a session's logout, a service manager's stop, Ctrl+C)
// end Lexorin through the orderly exit, as Quit does, so the stores are written.
// GLib turns each signal into an event of the main loop, so nothing runs in the
// signal handler itself.
void quit_on_exit_signals(const AppHandle& app) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP})
    g_unix_signal_add_full(
        G_PRIORITY_DEFAULT, signal,
        [](gpointer data) -> gboolean {
          static_cast<const AppHandle*>(data)->exit(0);
          return G_SOURCE_CONTINUE;
        },
        new AppHandle(app), [](gpointer data) { delete static_cast<AppHandle*>(data); });
}

}  // namespace lexorin::shell
