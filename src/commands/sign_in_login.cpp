// The login command: one browser sign-in per click, a newer click superseding
// the attempt of an older one.
#include <asio/experimental/awaitable_operators.hpp>
#include <cstdio>

#include "commands/sign_in.hpp"
#include "runtime/runtime.hpp"
#include "runtime/strand.hpp"

namespace lexorin::commands {

namespace {

using namespace asio::experimental::awaitable_operators;

shell::CommandResult superseded() {
  std::fprintf(stderr, "[auth] login attempt superseded by newer click\n");
  return shell::Json(nullptr);
}

// True when the earlier attempt's listener closed, false when a newer click came
// first. A parallel group: run it on a strand (runtime/strand.hpp).
runtime::Task<bool> closed_or_superseded(runtime::WatchReceiver<bool> closed, auth::CancelReceiver watcher) {
  auto earlier_done = closed.wait_for([](bool v) { return v; });
  auto newer_click = watcher.changed();
  auto race = std::move(earlier_done) || std::move(newer_click);
  auto waited = co_await std::move(race);
  co_return waited.index() == 0;
}

}  // namespace

void apply_login_tokens(auth::AuthState& state, std::string access_token,
                        std::optional<std::string> refresh_token, const auth::KeyringEntry& entry) {
  state.set_token(std::move(access_token));
  if (!refresh_token) return;
  state.set_refresh_token(*refresh_token);
  if (auto stored = entry.set_password(*refresh_token); !stored)
    std::fprintf(stderr, "[keyring] save_to_entry failed: %s\n", stored.error().message.c_str());
}

runtime::Task<shell::CommandResult> login_with(auth::AuthState& state, LoginDeps deps) {
  auto [sender, receiver] = runtime::watch_channel<std::monostate>();
  auto token = std::make_shared<auth::LoginIdentity>();

  if (auto previous = co_await auth::swap_login_cancel(state, std::move(sender), token)) {
    previous->send(std::monostate{});
    previous.reset();
  }
  const std::uint64_t generation = token->generation;

  // The attempt started before this one must have closed its listener before
  // ours binds the port. Stop waiting as soon as a newer click supersedes us.
  std::shared_ptr<runtime::WatchSender<bool>> earlier_closed;
  {
    auto slot = co_await state.login_task().lock();
    if (slot->generation > generation) co_return superseded();
    earlier_closed = slot->listener_closed;
  }
  if (earlier_closed) {
    auto wait = closed_or_superseded(earlier_closed->subscribe(), receiver);
    const bool closed = co_await runtime::on_strand(std::move(wait));
    if (!closed) co_return superseded();
  }

  // Starting the task and publishing its handle under one lock, newest call
  // only: a newer call either sees this handle and waits for its listener, or
  // has sent its cancel before this attempt could bind. An older call never
  // replaces a newer call's handle.
  std::shared_ptr<auth::LoginTask> mine;
  {
    auto slot = co_await state.login_task().lock();
    if (slot->generation > generation) co_return superseded();
    auto listener_closed = std::make_shared<runtime::WatchSender<bool>>(false);
    auto executor = co_await asio::this_coro::executor;
    auto attempt =
        auth::perform_login_with_open(std::move(receiver), deps.opener, deps.provider, listener_closed);
    mine = runtime::spawn_task(executor, std::move(attempt));
    *slot = auth::AuthState::TaskSlot{mine, generation, listener_closed};
  }
  auto outcome = co_await mine->join();
  {
    auto slot = co_await state.login_task().lock();
    if (slot->task == mine) slot->task.reset();
  }

  auth::LoginResult result =
      outcome ? std::move(*outcome)
              : auth::LoginResult(std::unexpected("login task panicked: " + outcome.error().description));
  if (!result && result.error() == auth::kLoginCancelled) co_return superseded();

  co_await auth::clear_login_cancel(state, token);
  if (!result) co_return std::unexpected(result.error());

  auto entry = auth::refresh_token_entry();
  if (!entry) co_return std::unexpected("keyring error: " + entry.error().message);
  if (!result->refresh_token)
    std::fprintf(
        stderr,
        "[auth] login: the identity provider did not return a refresh_token — check that offline access "
        "is allowed for this client and that offline_access scope is granted\n");
  // The keychain may ask the user to unlock it: that wait holds a thread of the blocking pool, not a worker.
  co_await runtime::run_on(deps.provider.blocking, [&state, &result, &entry] {
    apply_login_tokens(state, std::move(result->access_token), std::move(result->refresh_token), *entry);
  });
  (void)deps.emit("auth-changed");
  co_return shell::Json(nullptr);
}

runtime::Task<shell::CommandResult> login(commands::Call call) {
  auto& state = call.app.state<auth::AuthState>();
  LoginDeps deps{state.provider(call.app.runtime()), auth::system_opener(), auth::app_emitter(call.app)};
  co_return co_await login_with(state, std::move(deps));
}

}  // namespace lexorin::commands
