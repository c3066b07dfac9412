// What the user is told once per start where something cannot work as expected: a shortcut the
// system refused, a Wayland session, a desktop without a tray host. Each notice is one log line and
// one desktop notification.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "shell/desktop_notification.hpp"

namespace lexorin::app {

// What became of the saved shortcut at start.
struct StartupShortcut {
  std::string saved;
  std::optional<std::string> saved_error;    // why the saved accelerator was refused
  std::optional<std::string> default_error;  // why the default was refused as well

  // The accelerator registered now; none when neither could be.
  std::optional<std::string> in_force() const;
};

struct Notice {
  std::string log_line;
  shell::DesktopNotification notification;
};

// An accelerator as the user reads it: "CommandOrControl+Shift+KeyE" is "Ctrl+Shift+E".
std::string shortcut_label(std::string_view accelerator);

// None when the saved shortcut is in force. When no shortcut is, the log line is the warning
// "Warning: could not register {default}: {error}".
std::optional<Notice> refused_shortcut_notice(const StartupShortcut& shortcut);
// The shortcut in force reaches the application only from X11 applications.
Notice wayland_notice(const std::string& in_force);
// No tray icon and no menu; `in_force` is the shortcut that still opens the panel, if any.
Notice no_tray_host_notice(const std::optional<std::string>& in_force, const std::string& settings_file);

}  // namespace lexorin::app
