/*
 * Writes a captured selection as a JSON object, its members in the order they are added here.
 */
#include "commands/selection_context_json.hpp"

namespace lexorin::commands {

nlohmann::ordered_json selection_context_to_json(const SelectionContext& context) {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  json["text"] = context.text;
  json["editable"] = context.editable;
  // An unset optional leaves its member out instead of writing null.
  if (context.source_app) json["source_app"] = *context.source_app;
  json["capture_method"] = context.capture_method;
  if (context.capture_error) json["capture_error"] = *context.capture_error;
  return json;
}

}  // namespace lexorin::commands
