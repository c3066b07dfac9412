/*
 * Turns the stream commands into calls on the LLM client. Starting one gathers the client,
 * executor, emitter and the ways to get the token and host from application state into StreamDeps,
 * and begin_stream builds the request from them and returns while the stream goes on. Cancelling
 * works through the two objects that were handed to the stream, the cancel flag and the record of
 * running streams.
 */
#include "commands/stream_commands.hpp"

#include "auth/auth_state.hpp"
#include "commands/states.hpp"
#include "llm/llm_chunk.hpp"
#include "settings/settings.hpp"

namespace lexorin::commands {

using llm::LlmClient;

void begin_stream(const StreamDeps& deps, std::string text, std::string action, std::string request_id) {
  // The flag is shared with the cancel command, so a true left by an earlier cancel is cleared
  // before the new stream is started. Both `cancel` and `running` are dereferenced and must not be
  // null.
  deps.cancel->store(false);
  llm::StreamRequest request;
  request.token = deps.token();
  request.api_host = deps.api_host();
  request.text = std::move(text);
  request.action = std::move(action);
  request.request_id = std::move(request_id);
  LlmClient::stream_action(deps.executor, deps.emit, std::move(request), deps.cancel, deps.client,
                           *deps.running, deps.idle_bound);
}

runtime::Task<shell::CommandResult> stream_llm_action(commands::Call call) {
  LEX_TRY_ARG(text, shell::args::string(call.args, call.command, "text"));
  LEX_TRY_ARG(action, shell::args::string(call.args, call.command, "action"));
  LEX_TRY_ARG(request_id, shell::args::string(call.args, call.command, "requestId"));
  // `options` is accepted and not used.

  const shell::AppHandle app = call.app;
  const auto& llm = app.state<LlmClient>();
  // The lambdas hold copies of the application handle, so none of them refers to this coroutine's
  // frame, which ends while the stream may still emit.
  const StreamDeps deps{
      .cancel = app.state<commands::StreamCancelFlag>().flag,
      .client = llm.share(),
      .token = [app] { return app.state<auth::AuthState>().get_token(); },
      .api_host = [app] { return settings::load_settings(app).api_host; },
      .executor = app.runtime().executor(),
      .emit = [app](const nlohmann::json& payload) { app.emit(llm::kLlmChunkEvent, payload); },
      .running = llm.running(),
  };
  begin_stream(deps, std::move(text), std::move(action), std::move(request_id));
  co_return shell::Json(nullptr);
}

runtime::Task<shell::CommandResult> cancel_llm_stream(commands::Call call) {
  LEX_TRY_ARG(request_id, shell::args::string(call.args, call.command, "requestId"));
  (void)request_id;  // every running stream stops, whatever it names
  llm::cancel_streams(*call.app.state<commands::StreamCancelFlag>().flag,
                      *call.app.state<LlmClient>().running());
  co_return shell::Json(nullptr);
}

}  // namespace lexorin::commands
