// The one HTTP client that every action stream shares, and the stream itself.
#pragma once

#include <asio.hpp>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "http/async_transfer.hpp"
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

// A stream that receives nothing for this long ends with a failure: a
// silent service must not keep it open for ever.
inline constexpr std::chrono::milliseconds kStreamIdleBound{60'000};
// The most of an error answer's body that is read and relayed.
inline constexpr std::size_t kMaxErrorBodyBytes = 64 * 1024;

// The streams running at a moment, so that a cancel reaches at once the ones
// that are waiting for the network.
class RunningStreams {
 public:
  void add(http::AsyncTransfer transfer);
  void wake_all() const;

 private:
  mutable std::mutex mutex_;
  std::vector<http::AsyncTransfer> transfers_;
};

// What `cancel_llm_stream` does: true into the flag, then every running stream
// is woken to look at it.
void cancel_streams(std::atomic<bool>& flag, const RunningStreams& running);

class LlmClient {
 public:
  // Redirects are never followed and the client sets no time-out, so that a
  // long generation is never cut off. The error starts "Failed to build HTTP client".
  static std::expected<LlmClient, std::string> create();

  // Hands one "llm-chunk" payload to the pages.
  using Emitter = std::function<void(const nlohmann::json&)>;

  // Starts one stream on `executor` and returns at once; no thread waits for
  // the service meanwhile. The stream emits zero or more piece payloads, then
  // exactly one payload with "done": true. `cancel` is loaded for each
  // arriving piece of the body, and when the stream is woken through `running`.
  static void stream_action(asio::any_io_executor executor, Emitter emit, StreamRequest request,
                            std::shared_ptr<std::atomic<bool>> cancel,
                            const std::shared_ptr<const http::Client>& client, RunningStreams& running,
                            std::chrono::milliseconds idle_bound = kStreamIdleBound);

  std::shared_ptr<const http::Client> share() const { return client_; }
  std::shared_ptr<RunningStreams> running() const { return running_; }

 private:
  explicit LlmClient(std::shared_ptr<const http::Client> client)
      : client_(std::move(client)), running_(std::make_shared<RunningStreams>()) {}
  std::shared_ptr<const http::Client> client_;
  std::shared_ptr<RunningStreams> running_;
};

// {"stream":true,"text":…}, compact, non-ASCII as UTF-8.
std::string run_request_body(const std::string& text);

}  // namespace lexorin::llm
