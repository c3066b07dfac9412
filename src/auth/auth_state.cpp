/*
 * Keeps the user's tokens in memory and in the keychain, restores the sign-in at start-up, and
 * passes the slot of the running sign-in attempt from one call to the next. At start-up the
 * keychain's refresh token goes into memory, the start-up flag is raised, and `silent_refresh`
 * exchanges the token for a new pair, which `apply_token_pair` stores. Each token has its own
 * lock, so the two are not changed as one step. Callers with the same refresh token share one
 * exchange through `refresh_in_flight_`.
 */
#include "auth/auth_state.hpp"

#include <asio/experimental/awaitable_operators.hpp>
#include <cstdio>
#include <mutex>
#include <thread>

#include "auth/refresh.hpp"
#include "runtime/runtime.hpp"
#include "runtime/strand.hpp"
#include "shell/app_handle.hpp"

namespace lexorin::auth {

// One refresh under way, shared by the callers that hold the same refresh token.
struct AuthState::SharedRefresh {
  std::string refresh_token;
  runtime::WatchSender<bool> done{false};
  std::mutex mutex;
  // Empty until the refresh ends, and still empty then if it ended by an exception. Guarded by
  // `mutex` and written before `done` is sent.
  std::optional<RefreshOutcome> outcome;
};

AuthState::AuthState() : AuthState(compiled_endpoints()) {}

AuthState::AuthState(Endpoints endpoints) : endpoints_(std::move(endpoints)) {}

std::optional<std::string> AuthState::get_token() const {
  std::shared_lock lock(access_mutex_);
  return access_token_;
}

void AuthState::set_token(std::string token) {
  std::unique_lock lock(access_mutex_);
  access_token_ = std::move(token);
}

void AuthState::clear_token() {
  std::unique_lock lock(access_mutex_);
  access_token_.reset();
}

std::optional<std::string> AuthState::get_refresh_token() const {
  std::shared_lock lock(refresh_mutex_);
  return refresh_token_;
}

void AuthState::set_refresh_token(std::string token) {
  std::unique_lock lock(refresh_mutex_);
  refresh_token_ = std::move(token);
}

void AuthState::clear_refresh_token() {
  std::unique_lock lock(refresh_mutex_);
  refresh_token_.reset();
}

void AuthState::mark_startup_done() { startup_done_.send(true); }

namespace {

runtime::Task<void> wait_done_or_bound(runtime::WatchReceiver<bool> receiver,
                                       std::chrono::milliseconds bound) {
  using namespace asio::experimental::awaitable_operators;
  asio::steady_timer timer(co_await asio::this_coro::executor, bound);
  auto done = receiver.wait_for([](bool done) { return done; });
  auto expired = timer.async_wait(asio::use_awaitable);
  // The first side to succeed ends the race and cancels the other, so neither the timer nor the
  // wait is left behind.
  auto race = std::move(done) || std::move(expired);
  co_await std::move(race);
}

}  // namespace

runtime::Task<bool> AuthState::wait_for_startup(std::chrono::milliseconds bound) const {
  // Subscribing comes before the check, so a start-up that finishes between the two is still seen
  // by the wait.
  auto receiver = subscribe_startup_done();
  if (receiver.borrow()) co_return true;
  // A parallel group: on a strand, see runtime/strand.hpp.
  auto wait = wait_done_or_bound(std::move(receiver), bound);
  co_await runtime::on_strand(std::move(wait));
  // The flag is read again instead of asking which side won the race: a start-up that finishes
  // just as the bound passes still counts as done.
  co_return startup_is_done();
}

Provider AuthState::provider(runtime::Runtime& runtime) const {
  return Provider{endpoints_, runtime.blocking_pool().get_executor()};
}

// The captured copy of `app` lets the emitter outlive the caller's reference. It answers success
// whenever `app.emit` returns, so the failure branch in `refresh_and_apply` serves other emitters.
Emitter app_emitter(const shell::AppHandle& app) {
  return [app](const std::string& event) -> std::expected<void, std::string> {
    app.emit(event, nullptr);
    return {};
  };
}

// --- keychain -------------------------------------------------------------

std::expected<std::string, std::string> load_from_keyring() {
  auto entry = refresh_token_entry();
  if (!entry) return std::unexpected(entry.error().short_name);
  auto token = entry->get_password();
  if (!token) return std::unexpected(token.error().short_name);
  return *token;
}

std::optional<std::string> AuthState::load_refresh_token_from_keyring() {
  // Two layers tell the cases apart: an empty optional means the reader stored nothing, and an
  // error inside it means the keychain read failed. The reference captures hold because `join`
  // ends the thread before this function goes on.
  std::optional<std::expected<std::string, std::string>> result;
  bool panicked = false;
  try {
    std::thread reader([&] {
      // An exception that left the thread's function would end the process, so it becomes a flag
      // here.
      try {
        result = load_from_keyring();
      } catch (...) {
        panicked = true;
      }
    });
    reader.join();
  } catch (const std::system_error&) {
    // No thread could be started: the same as a failed read.
    panicked = true;
  }
  if (panicked || !result) {
    std::fprintf(stderr, "[keyring] FAILED to load refresh token: thread panicked\n");
    return std::nullopt;
  }
  if (!*result) {
    std::fprintf(stderr, "[keyring] FAILED to load refresh token: %s\n", result->error().c_str());
    return std::nullopt;
  }
  std::fprintf(stderr, "[keyring] refresh token loaded successfully (%zu chars)\n", (*result)->size());
  return std::move(**result);
}

void forget_refused_refresh_token(AuthState& state, const RefreshFailure& failure) {
  // Both copies go together: a refused token left in the keychain would be loaded again at the
  // next start.
  if (!failure.token_refused) return;
  state.clear_refresh_token();
  delete_from_keyring();
}

void delete_from_keyring() {
  bool panicked = false;
  try {
    std::thread deleter([&panicked] {
      try {
        if (auto entry = refresh_token_entry()) (void)entry->delete_credential();
      } catch (...) {
        panicked = true;
      }
    });
    deleter.join();
  } catch (const std::system_error&) {
    // No thread could be started: the delete never ran.
    panicked = true;
  }
  if (panicked) std::fprintf(stderr, "[keyring] FAILED to delete refresh token: thread panicked\n");
}

namespace {

void store_refresh_token(const KeyringEntry& entry, const std::string& token) {
  if (auto stored = entry.set_password(token); !stored)
    std::fprintf(stderr, "[keyring] save_to_entry failed: %s\n", stored.error().message.c_str());
}

}  // namespace

void apply_token_pair(AuthState& state, const TokenPair& pair, const KeyringEntry& entry) {
  state.set_token(pair.access_token);
  // Without a new refresh token the old one stays in use, in memory and in the keychain.
  if (!pair.refresh_token) return;
  state.set_refresh_token(*pair.refresh_token);
  store_refresh_token(entry, *pair.refresh_token);
}

void apply_logout(AuthState& state, const KeyringEntry& entry) {
  state.clear_token();
  state.clear_refresh_token();
  if (auto deleted = entry.delete_credential(); !deleted)
    std::fprintf(stderr, "[keyring] delete_from_entry failed: %s\n", deleted.error().message.c_str());
}

// --- sign-in attempt slots ------------------------------------------------

runtime::Task<std::optional<CancelSender>> swap_login_cancel(AuthState& state, CancelSender sender,
                                                             LoginIdentityToken token) {
  std::optional<CancelSender> previous;
  {
    auto slot = co_await state.login_cancel().lock();
    // The earlier sender is moved out and returned, not destroyed here: dropping it cancels its
    // attempt, and the caller decides when that happens.
    if (slot->pair) previous.emplace(std::move(slot->pair->first));
    // Numbers are given under the slot's lock, so they follow the order of the swaps: the first
    // attempt gets 1, the next 2. `token` must not be null, and it is numbered before it is moved
    // away.
    token->generation = ++slot->last_generation;
    slot->pair.emplace(std::move(sender), std::move(token));
  }
  co_return previous;
}

runtime::Task<void> clear_login_cancel(AuthState& state, const LoginIdentityToken& token) {
  // Declared outside the locked block so that the sender taken from the slot is destroyed after
  // the lock is released.
  std::optional<std::pair<CancelSender, LoginIdentityToken>> taken;
  {
    auto slot = co_await state.login_cancel().lock();
    // A newer attempt may have taken the slot; its token is another object, so an older attempt's
    // late clean-up leaves it alone.
    if (slot->pair && slot->pair->second == token) {
      taken = std::move(slot->pair);
      slot->pair.reset();
    }
  }
}

// --- silent refresh -------------------------------------------------------

runtime::Task<RefreshOutcome> AuthState::silent_refresh(shell::AppHandle app) {
  Provider bound = provider(app.runtime());
  Emitter emit = app_emitter(app);
  co_return co_await silent_refresh(std::move(bound), std::move(emit));
}

runtime::Task<RefreshOutcome> AuthState::silent_refresh(Provider provider, Emitter emit) {
  auto refresh_token = get_refresh_token();
  if (!refresh_token) co_return std::unexpected(RefreshFailure{"No refresh token available"});

  // Join a refresh of the same token that is already under way, so that the
  // provider never sees one refresh token twice from us.
  std::shared_ptr<SharedRefresh> shared;
  bool leader = false;
  {
    std::lock_guard lock(refresh_in_flight_mutex_);
    // While token A is being refreshed, another caller with A joins. A caller with a different
    // token B puts its own entry in the slot and leads; those waiting on A keep their entry
    // through `shared`.
    if (refresh_in_flight_ && refresh_in_flight_->refresh_token == *refresh_token) {
      shared = refresh_in_flight_;
    } else {
      shared = std::make_shared<SharedRefresh>();
      shared->refresh_token = *refresh_token;
      refresh_in_flight_ = shared;
      leader = true;
    }
  }
  if (!leader) {
    auto done = shared->done.subscribe();
    co_await done.wait_for([](bool v) { return v; });
    std::lock_guard lock(shared->mutex);
    if (shared->outcome) co_return *shared->outcome;
    co_return std::unexpected(RefreshFailure{"Token refresh failed: the shared refresh did not finish"});
  }

  // Publishes the outcome on every path, an exception included.
  struct Publish {
    AuthState* self;
    std::shared_ptr<SharedRefresh> shared;
    std::optional<RefreshOutcome> outcome;
    ~Publish() {
      {
        std::lock_guard lock(self->refresh_in_flight_mutex_);
        // The slot is emptied only if it still holds this refresh, as one for another token may
        // have replaced it. The outcome is stored before `done` is sent, or a woken caller could
        // find it empty.
        if (self->refresh_in_flight_ == shared) self->refresh_in_flight_.reset();
      }
      {
        std::lock_guard lock(shared->mutex);
        shared->outcome = outcome;
      }
      shared->done.send(true);
    }
  } publish{this, shared, std::nullopt};

  auto outcome = co_await refresh_and_apply(std::move(provider), std::move(emit), *refresh_token);
  publish.outcome = outcome;
  co_return outcome;
}

runtime::Task<RefreshOutcome> AuthState::refresh_and_apply(Provider provider, Emitter emit,
                                                           std::string refresh_token) {
  auto pair = co_await refresh_access_token(std::move(provider), std::move(refresh_token));
  if (!pair) co_return std::unexpected(pair.error());
  auto entry = refresh_token_entry();
  if (!entry) co_return std::unexpected(RefreshFailure{"keyring error: " + entry.error().message});
  apply_token_pair(*this, *pair, *entry);
  // By now the new tokens are already in memory. A failed emit makes the outcome a failure, but
  // `token_refused` stays false, so `forget_refused_refresh_token` keeps them.
  if (auto sent = emit("auth-token-refreshed"); !sent)
    co_return std::unexpected(RefreshFailure{"Failed to emit auth-token-refreshed: " + sent.error()});
  (void)emit("auth-changed");
  co_return RefreshOutcome{};
}

// --- restore at start-up --------------------------------------------------

runtime::Task<void> startup_silent_refresh(shell::AppHandle app) {
  auto& state = app.state<AuthState>();
  Provider provider = state.provider(app.runtime());
  Emitter emit = app_emitter(app);
  co_await startup_silent_refresh(state, std::move(provider), std::move(emit));
}

runtime::Task<void> startup_silent_refresh(AuthState& state, Provider provider, Emitter emit) {
  if (state.get_token()) {
    state.mark_startup_done();
    co_return;
  }
  auto token = AuthState::load_refresh_token_from_keyring();
  if (!token) {
    std::fprintf(stderr, "[startup] no refresh token in keyring, starting unauthenticated\n");
    state.mark_startup_done();
    co_return;
  }
  std::fprintf(stderr, "[startup] found refresh token in keyring, attempting silent refresh\n");
  state.set_refresh_token(std::move(*token));
  // Raised before the network exchange, so callers of `wait_for_startup` are not held up by it.
  // They may therefore find a refresh token but no access token yet.
  state.mark_startup_done();

  auto refreshed = co_await state.silent_refresh(std::move(provider), std::move(emit));
  if (refreshed) {
    std::fprintf(stderr, "[startup] silent refresh succeeded\n");
    co_return;
  }
  // The error may carry the identity provider's body: one bounded line, no control characters.
  std::fprintf(stderr, "[startup] silent refresh failed: %s\n",
               log_line_text(refreshed.error().text).c_str());
  // Without network this run starts signed out, and the token is tried again later.
  forget_refused_refresh_token(state, refreshed.error());
}

}  // namespace lexorin::auth
