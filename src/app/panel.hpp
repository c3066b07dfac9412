// Opening the floating panel ("main") for one request: remember the source
// application, place the window, shield it against an early focus loss, leave
// the context for the page, show, focus and announce the opening.
#pragma once

#include <chrono>
#include <optional>

#include "commands/selection_context.hpp"
#include "shell/window.hpp"

namespace lexorin::shell {
class AppHandle;
}  // namespace lexorin::shell

namespace lexorin::app {

inline constexpr const char* kPanelLabel = "main";
inline constexpr std::chrono::milliseconds kSuppressBlurFor{300};

// The top-left corner that centres a window of `window` size on `monitor`, in
// physical pixels; none when a size is zero (the caller then lets the shell centre it).
std::optional<shell::PhysicalPosition> panel_position(const shell::Monitor& monitor,
                                                      shell::PhysicalSize window);

// Where an opening comes from. The tray's Open shows what is selected now: with
// nothing selected the page must not fall back to the text of an earlier opening.
enum class Opening { kShortcut, kTray };

// On a worker thread, never the main thread.
void show_panel(const shell::AppHandle& app, std::optional<commands::SelectionContext> context,
                Opening origin = Opening::kShortcut);

// Clears SuppressBlur after its time, whatever happened meanwhile.
void release_suppress_blur(const shell::AppHandle& app);

// The payload of "shortcut-triggered".
struct ShortcutTriggeredPayload {
  std::optional<std::string> error;
  bool from_tray = false;  // sent as "from_tray": true, and left out otherwise
};
nlohmann::ordered_json to_json(const ShortcutTriggeredPayload& payload);

}  // namespace lexorin::app
