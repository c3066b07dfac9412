// Which selection the panel opens with: the accessibility read, and when that
// finds no text, optionally the copy-based reader; a few attempts apart.
#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include "commands/capture_context.hpp"
#include "commands/selection_context.hpp"

namespace lexorin::capture {

inline constexpr std::chrono::milliseconds kAttemptPause{100};

// The readers the decision runs, so that it can be tried against fakes.
struct Readers {
  // True when one of this application's own windows has the focus: nothing is read then. Our own
  // page is never the user's source text, and the copy-based reader would send it keys.
  std::function<bool()> focus_is_ours;
  std::function<platform::CaptureResult<platform::ax_selection::Selection>()> accessibility;
  commands::FallbackReader fallback;
  std::function<void(std::chrono::milliseconds)> sleep;
};

// Whether an attempt whose accessibility read finds no text goes on to the copy-based reader.
enum class CopyFallback : bool { kSkip, kUse };

// How hard a decision tries: the number of attempts (a positive count), and the fallback.
struct CaptureForm {
  int attempts;
  CopyFallback fallback;
};
// The global shortcut's form: two attempts, each with the copy-based reader after the
// accessibility read.
inline constexpr CaptureForm kShortcutForm{.attempts = 2, .fallback = CopyFallback::kUse};
// The tray's Open item's form: one accessibility read, no pause.
inline constexpr CaptureForm kTrayOpenForm{.attempts = 1, .fallback = CopyFallback::kSkip};

// Blocks for the reads and the pauses.
std::optional<commands::SelectionContext> decide_tray_context(CaptureForm form, const Readers& readers);
// The same with this desktop's readers.
std::optional<commands::SelectionContext> decide_tray_context(CaptureForm form);

}  // namespace lexorin::capture
