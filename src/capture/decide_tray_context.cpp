#include "capture/decide_tray_context.hpp"

#include <thread>

namespace lexorin::capture {

std::optional<commands::SelectionContext> decide_tray_context(int attempts, bool use_fallback,
                                                              const Readers& readers) {
  for (int attempt = 1; attempt <= attempts; ++attempt) {
    // Failures of either reader are dropped: the panel shows its own message for "no selection".
    auto ax = readers.accessibility();
    if (ax && !commands::is_blank(ax->first))
      return commands::SelectionContext{.text = std::move(ax->first),
                                        .editable = ax->second,
                                        .capture_method = commands::kMethodAccessibility};
    if (use_fallback) {
      auto copied = readers.fallback();
      if (copied && !commands::is_blank(*copied))
        return commands::SelectionContext{.text = std::move(*copied),
                                          .editable = false,
                                          .capture_method = commands::kMethodClipboardFallback};
    }
    if (attempt < attempts) readers.sleep(kAttemptPause);
  }
  return std::nullopt;
}

std::optional<commands::SelectionContext> decide_tray_context(int attempts, bool use_fallback) {
  const Readers desktop{
      .accessibility = [] { return platform::ax_selection::capture_selection_context(); },
      .fallback = [] { return commands::selected_text_fallback(); },
      .sleep = [](std::chrono::milliseconds ms) { std::this_thread::sleep_for(ms); },
  };
  return decide_tray_context(attempts, use_fallback, desktop);
}

}  // namespace lexorin::capture
