// dravik's desktop: the active window, AT-SPI, XTest and the shell's CLIPBOARD.
#include <fstream>
#include <memory>
#include <mutex>

#include "dravik/dravik.hpp"
#include "platform/ax_api_trait.hpp"
#include "platform/linux/active_window.hpp"
#include "platform/linux/linux_bridge.hpp"
#include "platform/linux/terminal.hpp"
#include "platform/own_window.hpp"
#include "platform/selection_reader.hpp"
#include "shell/clipboard.hpp"

namespace lexorin::platform {

namespace {

// The kernel cuts this name to 15 characters, so a longer program name comes back shortened. None
// when the process has already ended.
std::optional<std::string> process_name(long pid) {
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  if (!comm || !std::getline(comm, name)) return std::nullopt;
  return name;
}

// Holds no state of its own: active-window queries ask the desktop anew, so two successive calls
// may see different windows.
class DesktopHost final : public dravik::Host {
 public:
  std::optional<std::string> active_window_owner() override {
    const auto active = active_window_info();
    if (!active) return std::nullopt;
    // The window class is preferred and the process name is the fallback; none is kept for the
    // case of no active window.
    if (active->window_class) return active->window_class;
    if (active->pid)
      if (auto name = process_name(*active->pid)) return name;
    return std::string();  // a window whose owner tells nothing about itself
  }

  std::expected<std::string, std::string> accessibility_selected_text() override {
    using ax_api_trait::SystemAccessibilityApi;
    const SystemAccessibilityApi api;
    const auto focused = api.ax_copy_attr(api.system_wide_element(), "AXFocusedUIElement");
    if (!focused) return std::unexpected("No selected element");
    auto selected = api.get_attribute(*focused, "AXSelectedText");
    // An element that reports an empty selection still succeeds here, with an empty string; only a
    // non-text answer is an error.
    if (auto* text = std::get_if<ax_api_trait::Text>(&selected)) return std::move(text->value);
    return std::unexpected("No selected text");
  }

  CopySource copy_source() override {
    const auto active = active_window_info();
    // Gone meanwhile: the keystroke's own check reports it.
    if (!active) return CopySource::kKeystroke;
    // Without a known process the window counts as no terminal. Holding the master side of a
    // pseudo-terminal is what marks a terminal, whatever its class is called.
    const bool terminal = active->pid && holds_pseudo_terminal_master(*active->pid);
    switch (primary_holder(*active)) {
      case PrimaryHolder::kThisApplication:
        // In a terminal Control+C would interrupt the running program, so its selection is read
        // from PRIMARY, which this application is known to hold.
        return terminal ? CopySource::kOwnSelection : CopySource::kKeystroke;
      case PrimaryHolder::kUnknown:
        // A terminal never gets a key; any other window is copied as before.
        return terminal ? CopySource::kNothingSelected : CopySource::kKeystroke;
      // Nothing is selected in the active window. Reading PRIMARY here could return text from a
      // different application.
      case PrimaryHolder::kNobody:
      case PrimaryHolder::kAnotherApplication:
        break;
    }
    return CopySource::kNothingSelected;
  }

  std::optional<std::string> read_own_selection() override { return shell::clipboard::read_primary_text(); }

  // The result is dropped, so the caller cannot tell released keys from an expired limit.
  void wait_for_keys_released(std::chrono::milliseconds limit) override { wait_until_keys_released(limit); }

  std::expected<void, std::string> send_copy_keystroke() override {
    // Never into our own windows: the settings page's shortcut recorder would take the copy
    // keystroke for the user's key.
    if (own_window_is_active()) return std::unexpected("The active window is Lexorin's own");
    // Checked again because the window may have closed since copy_source() chose the keystroke.
    if (!active_window_info()) return std::unexpected("No active window found");
    auto sent = LinuxBridge().send_key_event(kKeyC, kFlagCommand);
    if (!sent) return std::unexpected(sent.error().display());
    return {};
  }

  std::uint64_t clipboard_change_count() override { return shell::clipboard::change_count(); }

  // The count in since must be taken before the keystroke is sent; taken afterwards, it could
  // already include the copy, and the wait would run to its limit.
  bool wait_for_clipboard_change(std::uint64_t since, std::chrono::milliseconds limit) override {
    return shell::clipboard::wait_for_change(since, limit);
  }

  std::optional<std::string> read_clipboard_text() override { return shell::clipboard::read_text(); }

  ClipboardSnapshot save_clipboard() override { return shell::clipboard::save(); }

  void restore_clipboard(ClipboardSnapshot snapshot) override {
    // The cast is unchecked: the snapshot must be one that save_clipboard() returned.
    shell::clipboard::restore(std::static_pointer_cast<shell::clipboard::Snapshot>(std::move(snapshot)));
  }
};

}  // namespace

void install_selection_reader() {
  static std::once_flag installed;
  // Repeated or simultaneous calls install one host; later calls do nothing, even if another host
  // has been set since.
  std::call_once(installed, [] { dravik::set_host(std::make_shared<DesktopHost>()); });
}

}  // namespace lexorin::platform
