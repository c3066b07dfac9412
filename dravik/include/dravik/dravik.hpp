// The selected-text reader: reads the selection of the active application by
// accessibility or by a copy through the clipboard, and remembers per
// application which of the two worked.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "dravik/host.hpp"
#include "dravik/lru.hpp"

namespace dravik {

// A failed read, with the text the callers show.
struct Error {
  std::string message;
  const std::string& display() const { return message; }
  bool operator==(const Error&) const = default;
};

using Result = std::expected<std::string, Error>;

// Method codes as remembered per application.
enum class Method : std::uint8_t { Accessibility = 0, Clipboard = 1 };

inline constexpr std::size_t kMethodCacheCapacity = 100;
// How long the copy method waits for the clipboard to change before it decides
// that nothing was copied, and for held keys to be released.
inline constexpr std::chrono::milliseconds kClipboardChangeWait{500};
inline constexpr std::chrono::milliseconds kKeyReleaseWait{2000};

// A reader with its own method map and lock. The process uses one (below);
// tests make their own.
class Reader {
 public:
  explicit Reader(std::shared_ptr<Host> host);
  // Waits for a running read.
  void set_host(std::shared_ptr<Host> host);

  // One read at a time per reader: a second caller waits for the first.
  // Errors: "No active window found", and those of the method used.
  Result get_selected_text();

  Result get_selected_text_by_ax();
  Result get_selected_text_by_clipboard();

  // The remembered method of an application, without marking it as used.
  std::optional<Method> remembered(const std::string& app) const;

 private:
  Result run(Method method);

  std::shared_ptr<Host> host_;
  mutable std::mutex mutex_;
  std::optional<LruMap<Method>> methods_;  // made by the first read
};

// Installs the desktop of the process-wide reader; call before its first read.
void set_host(std::shared_ptr<Host> host);

// The process-wide reader's read (one at a time in the whole process).
Result get_selected_text();

// Leading and trailing Unicode White_Space removed.
std::string trim_white_space(const std::string& text);
// The index of the first byte that does not start a valid UTF-8 sequence; none when valid.
std::optional<std::size_t> first_invalid_utf8(const std::string& text);

}  // namespace dravik
