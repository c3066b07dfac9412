#include "commands/capture_context.hpp"

#include <glib.h>

#include <memory>

#include "dravik/dravik.hpp"
#include "handles/glib.hpp"
#include "platform/selection_reader.hpp"
#include "text/white_space.hpp"

namespace lexorin::commands {

namespace {

// Full Unicode lower-casing, the same under every locale: g_utf8_strdown follows the Turkic
// rules under a Turkish or Azeri LC_CTYPE, where "I" becomes a dotless "ı".
std::string lower_case(const gchar* valid) {
  std::string lower;
  for (const gchar* p = valid; *p; p = g_utf8_next_char(p)) {
    const gunichar c = g_utf8_get_char(p);
    if (c == 0x0130) {  // the one unconditional full mapping: "i" and a combining dot above
      lower += "i\u0307";
      continue;
    }
    gchar encoded[6];
    lower.append(encoded, g_unichar_to_utf8(g_unichar_tolower(c), encoded));
  }
  return lower;
}

SelectionContext failed(std::string capture_error) {
  return SelectionContext{.text = {},
                          .editable = false,
                          .source_app = std::nullopt,
                          .capture_method = kMethodClipboardFallback,
                          .capture_error = std::move(capture_error)};
}

}  // namespace

bool is_blank(std::string_view text) {
  // An invalid sequence is not white space, so such a text is not blank.
  return text::trim_white_space(text).empty();
}

std::string classify_capture_error(std::string_view message) {
  const handles::GCharPtr valid(g_utf8_make_valid(message.data(), message.size()));
  const std::string lower = lower_case(valid.get());
  const std::string_view m(lower);
  const auto has = [&](std::string_view s) { return m.find(s) != std::string_view::npos; };
  if (has("permission") || has("not trusted") || has("accessibility")) return "permission_denied";
  if (has("timeout") || has("timed out")) return "timeout";
  return "not_available";
}

FallbackResult selected_text_fallback() {
  platform::install_selection_reader();
  auto result = dravik::get_selected_text();
  if (!result) return std::unexpected(result.error().display());
  return std::move(*result);
}

SelectionContext build_selection_context_inner(
    const platform::CaptureResult<platform::ax_selection::Selection>& accessibility,
    const FallbackReader& fallback) {
  if (accessibility && !is_blank(accessibility->first))
    return SelectionContext{.text = accessibility->first,
                            .editable = accessibility->second,
                            .source_app = std::nullopt,
                            .capture_method = kMethodAccessibility,
                            .capture_error = std::nullopt};

  // The accessibility error itself is never reported; only the reader's is.
  const FallbackResult read = fallback();
  if (!read) return failed(classify_capture_error(read.error()));
  if (is_blank(*read)) return failed("empty");
  return SelectionContext{.text = *read,
                          .editable = accessibility ? accessibility->second : false,
                          .source_app = std::nullopt,
                          .capture_method = kMethodClipboardFallback,
                          .capture_error = std::nullopt};
}

SelectionContext build_selection_context_inner(
    const platform::CaptureResult<platform::ax_selection::Selection>& accessibility) {
  return build_selection_context_inner(accessibility, selected_text_fallback);
}

}  // namespace lexorin::commands
