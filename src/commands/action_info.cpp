/*
 * Reads the service's list of actions strictly, and writes such a list as JSON. Reading checks the
 * raw body, parses it with a callback that notes repeated members, then checks the type of each
 * element. The first refusal ends the reading with a text that says what was wrong.
 */
#include "commands/action_info.hpp"

#include <array>
#include <optional>

#include "commands/json_text.hpp"
#include "service/json_body.hpp"

namespace lexorin::commands {

namespace {

using nlohmann::json;

// The order matters: an index here is also the position in the array form, the slot in `fields`
// and `seen`, and the order of ActionInfo's members.
constexpr std::array<const char*, 3> kMembers = {"key", "label", "icon"};

// Other names give nothing, so repeats of a skipped member go unreported.
std::optional<std::size_t> member_index(const std::string& name) {
  for (std::size_t i = 0; i < kMembers.size(); ++i)
    if (name == kMembers[i]) return i;
  return std::nullopt;
}

std::string at(std::size_t index) { return "element " + std::to_string(index) + ": "; }

const char* type_name(const json& value) { return value.is_null() ? "null" : value.type_name(); }

std::expected<ActionInfo, std::string> read_element(const json& element, std::size_t index) {
  std::array<std::string, 3> fields;
  if (element.is_array()) {
    // ["fix","Fix","pen"] gives key "fix", label "Fix" and icon "pen"; two or four values are
    // refused.
    if (element.size() != 3)
      return std::unexpected(at(index) + "an array of " + std::to_string(element.size()) +
                             " values, expected exactly three strings");
    for (std::size_t i = 0; i < 3; ++i) {
      if (!element[i].is_string())
        return std::unexpected(at(index) + "value " + std::to_string(i) + " is " + type_name(element[i]) +
                               ", expected a string");
      fields[i] = element[i].get<std::string>();
    }
  } else if (element.is_object()) {
    for (std::size_t i = 0; i < 3; ++i) {
      const auto found = element.find(kMembers[i]);
      if (found == element.end())
        return std::unexpected(at(index) + "missing member \"" + kMembers[i] + "\"");
      if (!found->is_string())
        return std::unexpected(at(index) + "member \"" + kMembers[i] + "\" is " + type_name(*found) +
                               ", expected a string");
      fields[i] = found->get<std::string>();
    }
  } else {
    return std::unexpected("element " + std::to_string(index) + " is " + type_name(element) +
                           ", expected an object or an array");
  }
  return ActionInfo{std::move(fields[0]), std::move(fields[1]), std::move(fields[2])};
}

}  // namespace

std::expected<std::vector<ActionInfo>, std::string> read_action_list(std::string_view body) {
  // The DOM keeps only the last of two equal names; the callback sees them all.
  std::optional<std::string> duplicate;
  std::size_t element = 0;
  std::array<bool, 3> seen{};
  const json::parser_callback_t watch = [&](int depth, json::parse_event_t event, json& parsed) {
    // The outer array is depth 0, so its elements start at depth 1 and their own keys arrive at
    // depth 2.
    if (event == json::parse_event_t::object_start && depth == 1) {
      seen = {};
    } else if (event == json::parse_event_t::key && depth == 2 && !duplicate) {
      if (const auto i = member_index(parsed.get<std::string>())) {
        // In [["a","b","c"],{"key":"x","key":"y"}] the array's end moves `element` to 1, and the
        // second "key" yields: element 1: duplicate member "key".
        if (seen[*i]) duplicate = at(element) + "duplicate member \"" + kMembers[*i] + "\"";
        seen[*i] = true;
      }
    } else if ((event == json::parse_event_t::object_end || event == json::parse_event_t::array_end ||
                event == json::parse_event_t::value) &&
               depth == 1) {
      // A scalar element has no end event, so its value event counts it.
      ++element;
    }
    // Returning false would drop the value from the parsed result.
    return true;
  };

  if (auto refusal = service::json_body_refusal(body)) return std::unexpected(*refusal);
  json parsed;
  try {
    parsed = json::parse(body.begin(), body.end(), watch);
  } catch (const json::exception& error) {
    return std::unexpected(json_error_text(error));
  }
  if (!parsed.is_array())
    return std::unexpected(std::string("the answer is ") + type_name(parsed) + ", expected an array");
  // Tested before the elements are read, so a repeat in a late element is reported ahead of a
  // missing member in an earlier one.
  if (duplicate) return std::unexpected(*duplicate);

  std::vector<ActionInfo> actions;
  actions.reserve(parsed.size());
  for (std::size_t i = 0; i < parsed.size(); ++i) {
    auto action = read_element(parsed[i], i);
    if (!action) return std::unexpected(action.error());
    actions.push_back(std::move(*action));
  }
  return actions;
}

nlohmann::ordered_json actions_to_json(const std::vector<ActionInfo>& actions) {
  // Created as an array, so an empty list is written as [] and not null.
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const auto& a : actions) list.push_back({{"key", a.key}, {"label", a.label}, {"icon", a.icon}});
  return list;
}

}  // namespace lexorin::commands
