// Usage events: the normalised properties and the track request's body.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace lexorin::commands {

// This platform's name as "client_os" reports it.
inline constexpr const char* kClientOs = "linux";

// Absent or null becomes {}; an object loses "report_os", and gains
// "client_os" when "report_os" was true; any other value passes unchanged.
nlohmann::json enrich_analytics_data(std::optional<nlohmann::json> data);

// Compact {"data":…,"event":…}, members sorted by name at every depth.
std::string analytics_body(const std::string& event, std::optional<nlohmann::json> data);

}  // namespace lexorin::commands
