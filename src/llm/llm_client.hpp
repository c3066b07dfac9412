// The one HTTP client that every action stream shares, and the stream itself.
#pragma once

#include <atomic>
#include <expected>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "http/client.hpp"

namespace lexorin::llm {

// Everything a stream needs, taken when the command ran.
struct StreamRequest {
  std::string api_host;
  std::optional<std::string> token;
  std::string text;
  std::string action;
  std::string request_id;
};

class LlmClient {
 public:
  // Redirects are never followed and nothing is timed, so that a long
  // generation is never cut off. The error starts "Failed to build HTTP client".
  static std::expected<LlmClient, std::string> create();

  // Hands one "llm-chunk" payload to the pages.
  using Emitter = std::function<void(const nlohmann::json&)>;

  // Runs one stream to its end and blocks meanwhile: zero or more piece
  // payloads, then exactly one payload with "done": true. `cancel` is loaded
  // once for each arriving piece of the body.
  static void stream_action(const Emitter& emit, const StreamRequest& request,
                            std::shared_ptr<std::atomic<bool>> cancel,
                            std::shared_ptr<const http::Client> client);

  std::shared_ptr<const http::Client> share() const { return client_; }

 private:
  explicit LlmClient(std::shared_ptr<const http::Client> client) : client_(std::move(client)) {}
  std::shared_ptr<const http::Client> client_;
};

// {"stream":true,"text":…}, compact, non-ASCII as UTF-8.
std::string run_request_body(const std::string& text);

}  // namespace lexorin::llm
