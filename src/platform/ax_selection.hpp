// The accessibility capture: the selected text of the focused element and
// whether that element accepts replacement text.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "platform/ax_api_trait.hpp"
#include "platform/capture_error.hpp"

namespace lexorin::platform::ax_selection {

using ax_api_trait::AttributeValue;
using ax_api_trait::Element;

// (selected text as read, editable flag)
using Selection = std::pair<std::string, bool>;

// The editable flag from the attributes of the focused element, read in the
// order "AXEditable", then "AXRole", "AXValue", "AXSelectedTextRange".
bool editable_flag(const ax_api_trait::AccessibilityApi& api, const Element& focused);

// The capture against any source that offers is_process_trusted(),
// system_wide_element(), ax_copy_attr() and get_attribute() like SystemAccessibilityApi.
template <class Api>
CaptureResult<Selection> capture_selection_context_with(const Api& api) {
  if (!api.is_process_trusted())
    return std::unexpected(CaptureError::permission_denied("Accessibility permission not granted"));
  Element system_wide = api.system_wide_element();
  if (!system_wide) return std::unexpected(CaptureError::not_available("No focused UI element"));
  auto focused = api.ax_copy_attr(system_wide, "AXFocusedUIElement");
  system_wide.reset();
  if (!focused || !*focused) return std::unexpected(CaptureError::not_available("No focused UI element"));

  std::string text;
  if (auto selected = api.get_attribute(*focused, "AXSelectedText");
      auto* t = std::get_if<ax_api_trait::Text>(&selected))
    text = std::move(t->value);
  const bool editable = editable_flag(api, *focused);
  return Selection{std::move(text), editable};
}

// The capture on this desktop's accessibility API.
CaptureResult<Selection> capture_selection_context();

}  // namespace lexorin::platform::ax_selection
