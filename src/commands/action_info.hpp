// One text action offered by the service, and the strict reader of the list.
#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace lexorin::commands {

struct ActionInfo {
  std::string key;    // sent back as the `action` of a stream request
  std::string label;  // shown to the user
  std::string icon;   // the icon's name in the front end

  bool operator==(const ActionInfo&) const = default;
};

// The body of "/v1/actions": one array (blanks around it allowed) whose
// elements are {"key","label","icon"} objects (other members skipped) or
// arrays of exactly three strings. One bad element fails the whole list.
std::expected<std::vector<ActionInfo>, std::string> read_action_list(std::string_view body);

// An array of objects with "key", "label" and "icon" in this order, in the list's order.
nlohmann::ordered_json actions_to_json(const std::vector<ActionInfo>& actions);

}  // namespace lexorin::commands
