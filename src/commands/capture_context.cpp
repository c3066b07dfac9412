/*
 * Builds the context of one capture from two sources. Accessibility text wins when it is not
 * blank; otherwise the fallback reader runs, and its text or its classified error fills the
 * result. A caller therefore receives a context in either case and tells failure by
 * `capture_error`.
 */
#include "commands/capture_context.hpp"

#include <memory>

#include "dravik/dravik.hpp"
#include "platform/selection_reader.hpp"
#include "platform/text_case.hpp"
#include "text/white_space.hpp"

namespace lexorin::commands {

namespace {

// Used only after the fallback has run, which is why the method names it.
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
  const std::string lower = platform::lower_case(message);
  const std::string_view m(lower);
  const auto has = [&](std::string_view s) { return m.find(s) != std::string_view::npos; };
  // The order of the tests decides mixed messages: "Accessibility request timed out" contains both
  // "accessibility" and "timed out" and gives "permission_denied".
  if (has("permission") || has("not trusted") || has("accessibility")) return "permission_denied";
  if (has("timeout") || has("timed out")) return "timeout";
  return "not_available";
}

FallbackResult selected_text_fallback() {
  // The reader is installed ahead of the read, on every call.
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
  // A successful read of blank text is a failure too, with a reason that classify_capture_error
  // does not produce.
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
