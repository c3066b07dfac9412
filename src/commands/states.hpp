// The application's managed states, each registered once and reached through
// the application handle by type.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "commands/guarded.hpp"
#include "commands/selection_context.hpp"
#include "settings/settings.hpp"

namespace lexorin::shell {
class TrayMenuItem;
}

namespace lexorin::commands {

using settings::kDefaultShortcut;

// Shared so that a stream task keeps its own reference while it runs.
struct StreamCancelFlag {
  std::shared_ptr<std::atomic<bool>> flag = std::make_shared<std::atomic<bool>>(false);
};

struct SuppressBlur {
  std::atomic<bool> value{false};
  // The panel lost the focus while the shield held: the shield's end closes it unless it has the
  // focus again by then.
  std::atomic<bool> focus_lost{false};
};

// Shared so that the tray-open thread keeps its own reference.
struct TrayToggleInProgress {
  std::shared_ptr<std::atomic<bool>> flag = std::make_shared<std::atomic<bool>>(false);
};

struct KeepWindow {
  std::atomic<bool> value{false};
};

// The settings window's recorder is waiting for a key combination; set by the settings page.
struct ShortcutRecording {
  std::atomic<bool> value{false};
};

struct PreviousAppBundleId : Guarded<std::optional<std::string>> {
  // The very window the identifier was read from, written with it: the focus goes back to
  // that window, not to whichever window of the application was raised last.
  Guarded<std::optional<std::uint64_t>> window;
};

struct CurrentShortcut : Guarded<std::string> {
  CurrentShortcut() : Guarded<std::string>(kDefaultShortcut) {}
};

struct PendingHotkeyContext : Guarded<std::optional<SelectionContext>> {};

struct PendingReplacement : Guarded<std::optional<std::string>> {};

// The tray menu's Open item; registered by the setup step once the tray exists.
struct OpenMenuItem {
  std::shared_ptr<shell::TrayMenuItem> item;
};

}  // namespace lexorin::commands
