#include "llm/llm_client.hpp"

#include "commands/service_client.hpp"
#include "llm/body_text.hpp"
#include "llm/llm_chunk.hpp"
#include "llm/sse_lines.hpp"

namespace lexorin::llm {

namespace {

enum class Judged { kNone, kStream, kAuthRequired, kApiError };

Judged judge(long status) {
  if ((status >= 300 && status <= 399) || status == 401 || status == 403) return Judged::kAuthRequired;
  if (commands::is_success(status)) return Judged::kStream;
  return Judged::kApiError;
}

}  // namespace

std::expected<LlmClient, std::string> LlmClient::create() {
  auto client = http::Client::build({.follow_redirects = false, .total_timeout_ms = 0});
  if (!client) return std::unexpected("Failed to build HTTP client: " + client.error());
  return LlmClient(std::make_shared<const http::Client>(std::move(*client)));
}

std::string run_request_body(const std::string& text) {
  std::string body = R"({"stream":true,"text":)";
  body += nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  body += '}';
  return body;
}

void LlmClient::stream_action(const Emitter& emit, const StreamRequest& req,
                              std::shared_ptr<std::atomic<bool>> cancel,
                              std::shared_ptr<const http::Client> client) {
  http::Request request{.method = "POST",
                        .url = commands::service_url(req.api_host, "/v1/run/" + req.action),
                        .headers = {{"Content-Type", "application/json"}},
                        .body = run_request_body(req.text)};
  commands::add_bearer(request, req.token);

  Judged judged = Judged::kNone;
  bool finished = false;  // the payload with "done": true went out
  std::string error_body;
  SseLineSplitter splitter;
  const auto finish = [&](const nlohmann::json& payload) {
    emit(payload);
    finished = true;
    return http::Flow::kStop;
  };

  const http::Outcome outcome = client->perform(
      request,
      [&](const http::Head& head) {
        judged = judge(head.status);
        return judged == Judged::kAuthRequired ? http::Flow::kStop : http::Flow::kContinue;
      },
      [&](std::string_view piece) {
        if (judged == Judged::kApiError) {
          error_body.append(piece);
          return http::Flow::kContinue;
        }
        if (cancel->load()) return finish(LlmChunkPayload::cancelled(req.request_id));
        const auto step = splitter.feed(
            piece, [&](std::string&& token) { emit(LlmChunkPayload::piece(req.request_id, token)); });
        if (step == SseLineSplitter::Step::kDone) return finish(LlmChunkPayload::end(req.request_id));
        return http::Flow::kContinue;
      });
  if (finished) return;

  if (!outcome.head_received) {
    emit(LlmChunkPayload::failure(req.request_id,
                                  "API request failed: " + outcome.error.value_or("no answer")));
    return;
  }
  switch (judged) {
    case Judged::kAuthRequired:
      emit(LlmChunkPayload::failure(req.request_id, std::string(commands::kAuthRequired)));
      return;
    case Judged::kApiError: {
      // A body that cannot be read counts as empty.
      const std::string text =
          outcome.error ? std::string() : body_text(error_body, outcome.head.first("Content-Type"));
      emit(LlmChunkPayload::failure(req.request_id,
                                    "API error " + http::status_text(outcome.head.status) + ": " + text));
      return;
    }
    default:
      break;
  }
  if (outcome.error) {
    emit(LlmChunkPayload::failure(req.request_id, "Stream read error: " + *outcome.error));
    return;
  }
  // The end of the body: an unfinished last line is dropped unread.
  emit(LlmChunkPayload::end(req.request_id));
}

}  // namespace lexorin::llm
