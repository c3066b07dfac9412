/*
 * Decides which selected text the panel starts from by trying the readers in order, up to the
 * form's number of attempts. The first non-blank text ends the search; an empty answer covers both
 * a focused own window and attempts that found nothing. The second overload only supplies the real
 * readers.
 */
#include "capture/decide_tray_context.hpp"

#include <thread>

#include "platform/own_window.hpp"

namespace lexorin::capture {

std::optional<commands::SelectionContext> decide_tray_context(CaptureForm form, const Readers& readers) {
  for (int attempt = 1; attempt <= form.attempts; ++attempt) {
    // Asked again on each attempt, since the focus can move during the pause.
    if (readers.focus_is_ours()) return std::nullopt;
    // Failures of either reader are dropped: the panel shows its own message for "no selection".
    auto ax = readers.accessibility();
    if (ax && !commands::is_blank(ax->first))
      return commands::SelectionContext{.text = std::move(ax->first),
                                        .editable = ax->second,
                                        .capture_method = commands::kMethodAccessibility};
    if (form.fallback == CopyFallback::kUse) {
      auto copied = readers.fallback();
      if (copied && !commands::is_blank(*copied))
        return commands::SelectionContext{.text = std::move(*copied),
                                          .editable = false,
                                          .capture_method = commands::kMethodClipboardFallback};
    }
    // No pause follows the last attempt: with two attempts a fruitless search sleeps once, 100 ms.
    if (attempt < form.attempts) readers.sleep(kAttemptPause);
  }
  return std::nullopt;
}

std::optional<commands::SelectionContext> decide_tray_context(CaptureForm form) {
  const Readers desktop{
      .focus_is_ours = [] { return platform::own_window_is_active(); },
      .accessibility = [] { return platform::ax_selection::capture_selection_context(); },
      .fallback = [] { return commands::selected_text_fallback(); },
      .sleep = [](std::chrono::milliseconds ms) { std::this_thread::sleep_for(ms); },
  };
  return decide_tray_context(form, desktop);
}

}  // namespace lexorin::capture
