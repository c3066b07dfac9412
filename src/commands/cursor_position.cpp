#include "commands/cursor_position.hpp"

namespace lexorin::commands {

nlohmann::ordered_json cursor_position_to_json(const CursorPosition& position) {
  // Stored as floating-point numbers, so 512 is written as 512.0.
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  json["x"] = position.x;
  json["y"] = position.y;
  return json;
}

}  // namespace lexorin::commands
