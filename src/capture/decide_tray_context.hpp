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
  std::function<platform::CaptureResult<platform::ax_selection::Selection>()> accessibility;
  commands::FallbackReader fallback;
  std::function<void(std::chrono::milliseconds)> sleep;
};

// The shortcut calls it with 2 attempts and the fallback, the tray's Open
// item with 1 attempt and none. Blocks for the reads and the pauses.
std::optional<commands::SelectionContext> decide_tray_context(int attempts, bool use_fallback,
                                                              const Readers& readers);
// The same with this desktop's readers.
std::optional<commands::SelectionContext> decide_tray_context(int attempts, bool use_fallback);

}  // namespace lexorin::capture
