#include "llm/llm_client.hpp"

#include <algorithm>

#include "llm/body_text.hpp"
#include "llm/llm_chunk.hpp"
#include "llm/sse_lines.hpp"
#include "service/service_client.hpp"

namespace lexorin::llm {

namespace {

enum class Judged { kNone, kStream, kAuthRequired, kApiError };

Judged judge(long status) {
  if ((status >= 300 && status <= 399) || status == 401 || status == 403) return Judged::kAuthRequired;
  if (service::is_success(status)) return Judged::kStream;
  return Judged::kApiError;
}

// One stream's state; only the transfer's strand touches it.
struct StreamRun {
  LlmClient::Emitter emit;
  std::string request_id;
  std::shared_ptr<std::atomic<bool>> cancel;
  Judged judged = Judged::kNone;
  bool cancel_at_head = false;  // a cancel came while the request was being sent
  bool finished = false;        // the payload with "done": true went out
  std::string error_body;
  SseLineSplitter splitter;

  http::Flow finish(const nlohmann::json& payload) {
    emit(payload);
    finished = true;
    return http::Flow::kStop;
  }

  http::Flow on_head(const http::Head& head) {
    judged = judge(head.status);
    cancel_at_head = cancel->load();
    return judged == Judged::kAuthRequired ? http::Flow::kStop : http::Flow::kContinue;
  }

  http::Flow on_data(std::string_view piece) {
    if (finished) return http::Flow::kStop;
    if (judged == Judged::kApiError) {
      // Only the start of the body is kept; the rest is not even read.
      const std::size_t room = kMaxErrorBodyBytes - error_body.size();
      error_body.append(piece.substr(0, room));
      return error_body.size() < kMaxErrorBodyBytes ? http::Flow::kContinue : http::Flow::kStop;
    }
    if (cancel->load()) return finish(LlmChunkPayload::cancelled(request_id));
    const auto step =
        splitter.feed(piece, [&](std::string&& token) { emit(LlmChunkPayload::piece(request_id, token)); });
    if (step == SseLineSplitter::Step::kDone) return finish(LlmChunkPayload::end(request_id));
    if (step == SseLineSplitter::Step::kLineTooLong)
      return finish(LlmChunkPayload::failure(request_id, "Stream read error: a line longer than " +
                                                             std::to_string(kMaxLineBytes >> 20) + " MiB"));
    return http::Flow::kContinue;
  }

  // A stream woken by a cancel ends at once, instead of at a piece or an answer
  // that may never come: one still waiting for the service's first answer closes
  // its connection now, and one that reads its body stops waiting for the next
  // piece. A cancel that came while sending, seen only when the head arrived, acts
  // once the head's own pieces are in (an empty body has ended by then, and a
  // first piece has seen the flag).
  http::Flow on_check(http::AsyncTransfer::Check why) {
    if (finished || !cancel->load()) return http::Flow::kContinue;
    if (judged == Judged::kNone) return finish(LlmChunkPayload::cancelled(request_id));
    if (judged != Judged::kStream) return http::Flow::kContinue;
    if (why == http::AsyncTransfer::Check::kHeadArrived && !cancel_at_head) return http::Flow::kContinue;
    return finish(LlmChunkPayload::cancelled(request_id));
  }

  void on_done(const http::Outcome& outcome) {
    if (finished) return;
    if (!outcome.head_received) {
      finish(
          LlmChunkPayload::failure(request_id, "API request failed: " + outcome.error.value_or("no answer")));
      return;
    }
    switch (judged) {
      case Judged::kAuthRequired:
        finish(LlmChunkPayload::failure(request_id, std::string(service::kAuthRequired)));
        return;
      case Judged::kApiError: {
        // A body that cannot be read counts as empty.
        std::string text =
            outcome.error ? std::string() : body_text(error_body, outcome.head.first("Content-Type"));
        cut_utf8(text, kMaxErrorBodyBytes);
        finish(LlmChunkPayload::failure(request_id,
                                        "API error " + http::status_text(outcome.head.status) + ": " + text));
        return;
      }
      default:
        break;
    }
    if (outcome.error) {
      finish(LlmChunkPayload::failure(request_id, "Stream read error: " + *outcome.error));
      return;
    }
    // The end of the body: an unfinished last line is dropped unread.
    finish(LlmChunkPayload::end(request_id));
  }
};

}  // namespace

void RunningStreams::add(http::AsyncTransfer transfer) {
  std::lock_guard lock(mutex_);
  std::erase_if(transfers_, [](const http::AsyncTransfer& t) { return !t.running(); });
  transfers_.push_back(std::move(transfer));
}

void RunningStreams::wake_all() const {
  std::lock_guard lock(mutex_);
  for (const auto& t : transfers_) t.wake();
}

void cancel_streams(std::atomic<bool>& flag, const RunningStreams& running) {
  flag.store(true);
  running.wake_all();
}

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

void LlmClient::stream_action(asio::any_io_executor executor, Emitter emit, StreamRequest req,
                              std::shared_ptr<std::atomic<bool>> cancel,
                              const std::shared_ptr<const http::Client>& client, RunningStreams& running,
                              std::chrono::milliseconds idle_bound) {
  const auto segment = http::escape_path_segment(req.action);
  http::Request request{.method = "POST",
                        .url = service::service_url(req.api_host, "/v1/run/" + segment.value_or("")),
                        .headers = {{"Content-Type", "application/json"}},
                        .body = run_request_body(req.text)};
  service::add_bearer(request, req.token);

  auto run = std::make_shared<StreamRun>();
  run->emit = std::move(emit);
  run->request_id = std::move(req.request_id);
  run->cancel = std::move(cancel);
  if (!segment) {
    run->finish(
        LlmChunkPayload::failure(run->request_id, "API request failed: the action key cannot be escaped"));
    return;
  }
  http::AsyncTransfer::Handlers handlers{
      .on_head = [run](const http::Head& head) { return run->on_head(head); },
      .on_data = [run](std::string_view piece) { return run->on_data(piece); },
      .on_check = [run](http::AsyncTransfer::Check why) { return run->on_check(why); },
      // The transfer ends here; the client's share goes with it.
      .on_done = [run, client](const http::Outcome& outcome) { run->on_done(outcome); },
  };
  running.add(http::AsyncTransfer::start(std::move(executor), *client, std::move(request),
                                         std::move(handlers), idle_bound));
}

}  // namespace lexorin::llm
