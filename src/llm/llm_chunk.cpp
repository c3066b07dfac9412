/*
 * Builds the JSON objects that report a stream's progress. "done" tells a reader whether more will
 * follow, and each object repeats the request's id so that streams can be told apart.
 */
#include "llm/llm_chunk.hpp"

namespace lexorin::llm {

using nlohmann::json;

json LlmChunkPayload::piece(const std::string& request_id, const std::string& token) {
  return {{"done", false}, {"request_id", request_id}, {"token", token}};
}

json LlmChunkPayload::end(const std::string& request_id) {
  return {{"cancelled", false}, {"done", true}, {"request_id", request_id}};
}

json LlmChunkPayload::cancelled(const std::string& request_id) {
  return {{"cancelled", true}, {"done", true}, {"request_id", request_id}};
}

// Carries no "cancelled" member, unlike the other two endings.
json LlmChunkPayload::failure(const std::string& request_id, const std::string& error) {
  return {{"done", true}, {"error", error}, {"request_id", request_id}};
}

}  // namespace lexorin::llm
