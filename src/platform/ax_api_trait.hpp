// The accessibility interface under the selection capture. AccessibilityApi: how the
// capture reads an element's attributes (named as the capture rule names them), so that
// tests can put a fake in its place. SystemAccessibilityApi: its implementation on this
// desktop's AT-SPI, with the permission request.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace lexorin::platform::ax_api_trait {

// An owned reference to one accessibility element; empty when there is none.
using Element = std::shared_ptr<void>;

struct Text {
  std::string value;
  bool operator==(const Text&) const = default;
};
struct Bool {
  bool value;
  bool operator==(const Bool&) const = default;
};
struct Other {
  bool operator==(const Other&) const = default;
};
struct Missing {
  bool operator==(const Missing&) const = default;
};

// The result of reading one attribute.
using AttributeValue = std::variant<Text, Bool, Other, Missing>;

class AccessibilityApi {
 public:
  virtual ~AccessibilityApi() = default;
  virtual AttributeValue get_attribute(const Element& element, std::string_view name) const = 0;
};

// The accessibility API of this desktop: AT-SPI. The focused element is the
// deepest focused accessible of the active window's application. Attributes:
//   "AXFocusedUIElement" (of the system-wide element only), "AXSelectedText" (Text of the
//   first selection), "AXEditable" (the editable state of a text element), "AXRole"
//   ("AXTextField", "AXTextArea", "AXComboBox", "AXSearchField" or another name),
//   "AXValue" (the whole text), "AXSelectedTextRange" (present on text elements).
// Safe to call from any thread; every call into an application is bounded in time.
class SystemAccessibilityApi final : public AccessibilityApi {
 public:
  AttributeValue get_attribute(const Element& element, std::string_view name) const override;

  // True when the accessibility bus is enabled; never prompts.
  static bool is_process_trusted();
  // The desktop as a whole; empty when the accessibility bus cannot be reached.
  static Element system_wide_element();
  // An attribute that is itself an element ("AXFocusedUIElement"); none when absent.
  static std::optional<Element> ax_copy_attr(const Element& element, std::string_view name);
  // Turns the accessibility bus on when it is off; answers whether it was on. Never waits
  // for the user; every failure is false.
  static bool request_permission_with_prompt();
};

}  // namespace lexorin::platform::ax_api_trait
