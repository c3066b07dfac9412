/*
 * Starts and cancels action streams on behalf of the pages. stream_llm_action gathers what a
 * stream needs from the app's state, and begin_stream posts the work to a pool, so the command
 * answers null without waiting for the tokens, which travel as events. Both commands share one
 * cancel flag.
 */
#include "llm/stream_commands.hpp"

#include "app/store.hpp"
#include "auth/auth_state.hpp"
#include "commands/states.hpp"
#include "llm/llm_chunk.hpp"

namespace lexorin::llm {

void begin_stream(const StreamDeps& deps, std::string text, std::string action, std::string request_id) {
  // Must come before the post: a true left by an earlier cancel would end the new stream, while a
  // cancel arriving after this line still counts.
  deps.cancel->store(false);
  StreamRequest request;
  // Token and address are read before the post, so a later change of either does not touch this
  // stream.
  request.token = deps.token();
  request.api_host = deps.api_host();
  request.text = std::move(text);
  request.action = std::move(action);
  request.request_id = std::move(request_id);
  asio::post(deps.pool, [emit = deps.emit, request = std::move(request), cancel = deps.cancel,
                         client = deps.client] { LlmClient::stream_action(emit, request, cancel, client); });
}

runtime::Task<shell::CommandResult> stream_llm_action(app::Call call) {
  LEX_TRY_ARG(text, shell::args::string(call.args, call.command, "text"));
  LEX_TRY_ARG(action, shell::args::string(call.args, call.command, "action"));
  LEX_TRY_ARG(request_id, shell::args::string(call.args, call.command, "requestId"));
  // `options` is accepted and not used.

  const shell::AppHandle app = call.app;
  // The callbacks hold their own copy of the app handle, since emit is used after this coroutine
  // has ended.
  const StreamDeps deps{
      .cancel = app.state<commands::StreamCancelFlag>().flag,
      .client = app.state<LlmClient>().share(),
      .token = [app] { return app.state<auth::AuthState>().get_token(); },
      .api_host = [app] { return store::load_settings(app).api_host; },
      .pool = app.runtime().blocking_pool().get_executor(),
      .emit = [app](const nlohmann::json& payload) { app.emit(kLlmChunkEvent, payload); },
  };
  begin_stream(deps, std::move(text), std::move(action), std::move(request_id));
  co_return shell::Json(nullptr);
}

runtime::Task<shell::CommandResult> cancel_llm_stream(app::Call call) {
  LEX_TRY_ARG(request_id, shell::args::string(call.args, call.command, "requestId"));
  (void)request_id;  // every running stream stops, whatever it names
  // Stays true until the next begin_stream clears it.
  call.app.state<commands::StreamCancelFlag>().flag->store(true);
  co_return shell::Json(nullptr);
}

}  // namespace lexorin::llm
