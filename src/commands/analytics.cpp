/*
 * Normalises an event's properties, then wraps them with the event's name into one JSON text.
 */
#include "commands/analytics.hpp"

namespace lexorin::commands {

nlohmann::json enrich_analytics_data(std::optional<nlohmann::json> data) {
  if (!data || data->is_null()) return nlohmann::json::object();
  if (!data->is_object()) return std::move(*data);
  nlohmann::json object = std::move(*data);
  const auto report = object.find("report_os");
  if (report == object.end()) return object;
  // The type test comes first because get<bool> throws on other types; "report_os": "true" is a
  // string, so it is removed without adding "client_os".
  const bool wanted = report->is_boolean() && report->get<bool>();
  object.erase(report);
  if (wanted) object["client_os"] = kClientOs;
  return object;
}

std::string analytics_body(const std::string& event, std::optional<nlohmann::json> data) {
  // nlohmann's objects keep their members sorted by name, byte by byte.
  const nlohmann::json body = {{"data", enrich_analytics_data(std::move(data))}, {"event", event}};
  // Invalid UTF-8 becomes U+FFFD; the default handler would throw.
  return body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace lexorin::commands
