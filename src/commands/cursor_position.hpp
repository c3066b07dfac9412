// The answer of get_cursor_position.
#pragma once

#include <nlohmann/json.hpp>

namespace lexorin::commands {

struct CursorPosition {
  double x = 0;
  double y = 0;
};

// {"x": .., "y": ..} in this order; whole values keep their ".0".
nlohmann::ordered_json cursor_position_to_json(const CursorPosition& position);

}  // namespace lexorin::commands
