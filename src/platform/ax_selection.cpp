/*
 * Decides whether the focused element takes replacement text, and binds the capture template to
 * the desktop's real accessibility API. The decision trusts an explicit editable attribute first
 * and otherwise infers the answer from the role and the text attributes.
 */
#include "platform/ax_selection.hpp"

#include <algorithm>
#include <array>

namespace lexorin::platform::ax_selection {

namespace {

constexpr std::array<std::string_view, 4> kTextRoles = {"AXTextArea", "AXComboBox", "AXSearchField",
                                                        "AXTextField"};

}  // namespace

bool editable_flag(const ax_api_trait::AccessibilityApi& api, const Element& focused) {
  using ax_api_trait::Bool;
  using ax_api_trait::Missing;
  using ax_api_trait::Text;

  // An explicit answer decides: a number, or exactly "0" / "1".
  const AttributeValue editable = api.get_attribute(focused, "AXEditable");
  if (const auto* b = std::get_if<Bool>(&editable)) return b->value;
  if (const auto* t = std::get_if<Text>(&editable)) {
    // Any other text, such as "true", is no answer and falls through to the role check.
    if (t->value == "1") return true;
    if (t->value == "0") return false;
  }

  // Otherwise a text role that holds a value or a selection range; all three are read.
  const AttributeValue role_value = api.get_attribute(focused, "AXRole");
  const AttributeValue value = api.get_attribute(focused, "AXValue");
  const AttributeValue range = api.get_attribute(focused, "AXSelectedTextRange");
  const auto* role = std::get_if<Text>(&role_value);
  const bool text_role =
      role && std::find(kTextRoles.begin(), kTextRoles.end(), role->value) != kTextRoles.end();
  // A range counts whatever its type, a value only as Text: "AXTextField" with no value but a
  // range of Other is editable, with both Missing it is not.
  const bool has_text = std::holds_alternative<Text>(value) || !std::holds_alternative<Missing>(range);
  return text_role && has_text;
}

CaptureResult<Selection> capture_selection_context() {
  return capture_selection_context_with(ax_api_trait::SystemAccessibilityApi{});
}

}  // namespace lexorin::platform::ax_selection
