// The payloads of the "llm-chunk" event; nlohmann's objects write their
// members sorted by name.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace lexorin::llm {

inline constexpr const char* kLlmChunkEvent = "llm-chunk";

struct LlmChunkPayload {
  static nlohmann::json piece(const std::string& request_id, const std::string& token);
  static nlohmann::json end(const std::string& request_id);
  static nlohmann::json cancelled(const std::string& request_id);
  static nlohmann::json failure(const std::string& request_id, const std::string& error);
};

}  // namespace lexorin::llm
