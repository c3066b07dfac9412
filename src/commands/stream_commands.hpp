// The commands that start and cancel action streams.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "commands/command.hpp"
#include "llm/llm_client.hpp"

namespace lexorin::commands {

// What starting a stream needs; the command body fills it from the application.
struct StreamDeps {
  std::shared_ptr<std::atomic<bool>> cancel;
  std::shared_ptr<const http::Client> client;
  std::function<std::optional<std::string>()> token;
  std::function<std::string()> api_host;
  // The runtime's workers: the stream waits for the network without a thread.
  asio::any_io_executor executor;
  llm::LlmClient::Emitter emit;
  std::shared_ptr<llm::RunningStreams> running;
  std::chrono::milliseconds idle_bound = llm::kStreamIdleBound;
};

// Stores false into the cancel flag, takes the token and `api_host`, and
// starts the stream without awaiting it.
void begin_stream(const StreamDeps& deps, std::string text, std::string action, std::string request_id);

runtime::Task<shell::CommandResult> stream_llm_action(commands::Call call);
runtime::Task<shell::CommandResult> cancel_llm_stream(commands::Call call);

}  // namespace lexorin::commands
