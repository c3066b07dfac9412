// What the selected-text reader needs of the desktop. The program that uses the
// reader implements this once and installs it with dravik::set_host.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>

namespace dravik {

class Host {
 public:
  // The host's own saved clipboard contents, put back by restore_clipboard.
  using ClipboardSnapshot = std::shared_ptr<void>;

  virtual ~Host() = default;

  // The owner name of the active window (its class, else its process's name); none when
  // there is no active window.
  virtual std::optional<std::string> active_window_owner() = 0;
  // The selected text of the focused element; errors "No selected element", "No selected text".
  virtual std::expected<std::string, std::string> accessibility_selected_text() = 0;

  // How the active window's selection is copied without disturbing the window.
  enum class CopySource {
    // The copy keystroke, with the clipboard read and put back after it.
    kKeystroke,
    // Read where the window holds it, without any key: a terminal emulator, to which a copy
    // keystroke would reach the program running in it as an interrupt.
    kOwnSelection,
    // The window's application holds no selection: there is nothing to copy.
    kNothingSelected,
  };
  virtual CopySource copy_source() = 0;
  // The selection the active window holds itself; none when it holds none or did not answer.
  virtual std::optional<std::string> read_own_selection() = 0;

  // Returns once no key is held down, or after `limit`.
  virtual void wait_for_keys_released(std::chrono::milliseconds limit) = 0;
  // Presses the copy keystroke in the active window.
  virtual std::expected<void, std::string> send_copy_keystroke() = 0;

  // Counts the changes of the clipboard's owner.
  virtual std::uint64_t clipboard_change_count() = 0;
  // True once the count has moved past `since`; false when `limit` passed first.
  virtual bool wait_for_clipboard_change(std::uint64_t since, std::chrono::milliseconds limit) = 0;
  // The clipboard as text; none when it holds no text.
  virtual std::optional<std::string> read_clipboard_text() = 0;
  virtual ClipboardSnapshot save_clipboard() = 0;
  virtual void restore_clipboard(ClipboardSnapshot snapshot) = 0;
};

}  // namespace dravik
