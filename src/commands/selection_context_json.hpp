// The JSON form of a SelectionContext: keys in field order, optional keys left out.
#pragma once

#include <nlohmann/json.hpp>

#include "commands/selection_context.hpp"

namespace lexorin::commands {

nlohmann::ordered_json selection_context_to_json(const SelectionContext& context);

}  // namespace lexorin::commands
