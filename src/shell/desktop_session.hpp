// What the desktop session gives the application beyond its X display: whether it is a Wayland
// session, whose own applications an X key grab never hears, and whether a tray host shows the icon.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace lexorin::shell {

using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;

// A Wayland session: WAYLAND_DISPLAY is set, or XDG_SESSION_TYPE is "wayland". The application itself
// still runs on X (through Xwayland there).
bool wayland_session(const EnvironmentLookup& environment);
// Of this process's environment.
bool wayland_session();

// Main thread. Whether a tray host would show the icon: a StatusNotifierWatcher on the session bus,
// or an XEmbed tray manager of the screen (the owner of _NET_SYSTEM_TRAY_S<n>).
bool tray_host_present();

// Main thread: once `grace` has passed (a desktop may start its panel after the application), calls
// `absent` when no tray host is there.
void when_no_tray_host_after(std::chrono::milliseconds grace, std::function<void()> absent);

}  // namespace lexorin::shell
