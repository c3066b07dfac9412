// An in-memory accessibility source: one focused element with fixed attributes,
// and a log of every read, in order.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ax_api_trait.hpp"

namespace lexorin::platform::fake {

class FakeAccessibility final : public ax_api_trait::AccessibilityApi {
 public:
  using Element = ax_api_trait::Element;
  using AttributeValue = ax_api_trait::AttributeValue;

  bool trusted = true;
  bool has_system_wide = true;
  bool has_focused = true;
  std::map<std::string, AttributeValue, std::less<>> attributes;  // absent names read as Missing

  // Names in read order; "AXFocusedUIElement" is the copy from the system-wide element.
  mutable std::vector<std::string> reads;
  mutable int elements_created = 0;

  bool is_process_trusted() const { return trusted; }
  Element system_wide_element() const {
    if (!has_system_wide) return nullptr;
    ++elements_created;
    return std::make_shared<int>(0);
  }
  std::optional<Element> ax_copy_attr(const Element&, std::string_view name) const {
    reads.emplace_back(name);
    if (!has_focused) return std::nullopt;
    return Element(std::make_shared<int>(1));
  }
  AttributeValue get_attribute(const Element&, std::string_view name) const override {
    reads.emplace_back(name);
    const auto it = attributes.find(name);
    return it == attributes.end() ? AttributeValue(ax_api_trait::Missing{}) : it->second;
  }
};

}  // namespace lexorin::platform::fake
