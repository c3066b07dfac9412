#include "commands/capture_context.hpp"

#include <memory>

#include "auth/utf8.hpp"
#include "dravik/dravik.hpp"
#include "platform/selection_reader.hpp"
#include "platform/text_case.hpp"

namespace lexorin::commands {

namespace {

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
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
  // Texts here are UTF-8; an invalid sequence is not white space, so such a text is not blank.
  if (!auth::utf8::is_valid(text)) return false;
  for (std::size_t pos = 0; pos < text.size();)
    if (!is_white_space(auth::utf8::next(text, pos))) return false;
  return true;
}

std::string classify_capture_error(std::string_view message) {
  const std::string lower = platform::lower_case(message);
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
