// The signed-in user's credentials: the access and refresh tokens in memory,
// the start-up flag of the sign-in restore, and the running sign-in attempt.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <utility>
#include <variant>

#include "auth/endpoints.hpp"
#include "auth/keyring.hpp"
#include "runtime/async_mutex.hpp"
#include "runtime/runtime.hpp"
#include "runtime/task_handle.hpp"
#include "runtime/watch.hpp"

namespace lexorin::shell {
class AppHandle;
}

namespace lexorin::auth {

struct TokenPair {
  std::string access_token;
  std::optional<std::string> refresh_token;
  bool operator==(const TokenPair&) const = default;
};

// A sign-in attempt stops when its cancel sender sends or is dropped.
using CancelSender = runtime::WatchSender<std::monostate>;
using CancelReceiver = runtime::WatchReceiver<std::monostate>;
// Compared by identity only: two tokens match when they are the same object.
// `generation` orders the calls by their swap into `login_cancel`: a larger
// one is newer and has cancelled every smaller one.
struct LoginIdentity {
  std::uint64_t generation = 0;
};
using LoginIdentityToken = std::shared_ptr<LoginIdentity>;

using LoginResult = std::expected<TokenPair, std::string>;

// Why a refresh failed.
struct RefreshFailure {
  std::string text;  // the error text of the refresh
  // The provider refused the refresh token itself: it will never work again. Otherwise
  // (no network, a time-out, the provider's own trouble) it may work on the next try.
  bool token_refused = false;
  bool operator==(const RefreshFailure&) const = default;
};
using RefreshOutcome = std::expected<void, RefreshFailure>;
using LoginTask = runtime::TaskHandle<LoginResult>;

// Sends an event with a null payload to every window; an error text when it could not.
using Emitter = std::function<std::expected<void, std::string>(const std::string& event)>;
Emitter app_emitter(const shell::AppHandle& app);

// What requests to the identity provider need: where to send them, and the
// pool on which their blocking transfers run.
struct Provider {
  Endpoints endpoints;
  asio::any_io_executor blocking;
};

class AuthState {
 public:
  // No tokens, start-up not done, no sign-in attempt; the compiled-in endpoints.
  AuthState();
  explicit AuthState(Endpoints endpoints);
  AuthState(const AuthState&) = delete;
  AuthState& operator=(const AuthState&) = delete;

  std::optional<std::string> get_token() const;
  void set_token(std::string token);
  void clear_token();
  std::optional<std::string> get_refresh_token() const;
  // The setters never touch the keychain; the free operations below do.
  void set_refresh_token(std::string token);
  void clear_refresh_token();

  // Start-up flag: false until the restore task has done its keychain step.
  void mark_startup_done();
  runtime::WatchReceiver<bool> subscribe_startup_done() const { return startup_done_.subscribe(); }
  bool startup_is_done() const { return startup_done_.borrow(); }
  // Waits until start-up is done or `bound` has passed; true when done.
  runtime::Task<bool> wait_for_startup(std::chrono::milliseconds bound) const;

  // Reads the keychain item on a fresh thread and joins it; logs the outcome.
  static std::optional<std::string> load_refresh_token_from_keyring();

  // Exchanges the stored refresh token, applies the result and emits
  // "auth-token-refreshed" then "auth-changed". Callers that meet the same
  // refresh token while a refresh of it is under way share that refresh.
  runtime::Task<RefreshOutcome> silent_refresh(shell::AppHandle app);
  runtime::Task<RefreshOutcome> silent_refresh(Provider provider, Emitter emit);

  const Endpoints& endpoints() const { return endpoints_; }
  Provider provider(runtime::Runtime& runtime) const;

  struct CancelSlot {
    std::optional<std::pair<CancelSender, LoginIdentityToken>> pair;
    std::uint64_t last_generation = 0;
  };
  // The handle of the newest started attempt, with its call's generation.
  struct TaskSlot {
    std::shared_ptr<LoginTask> task;
    std::uint64_t generation = 0;
    // True once that attempt's listener is closed.
    std::shared_ptr<runtime::WatchSender<bool>> listener_closed;
  };
  runtime::AsyncMutex<CancelSlot>& login_cancel() { return login_cancel_; }
  runtime::AsyncMutex<TaskSlot>& login_task() { return login_task_; }

 private:
  struct SharedRefresh;
  runtime::Task<RefreshOutcome> refresh_and_apply(Provider provider, Emitter emit, std::string refresh_token);

  Endpoints endpoints_;
  mutable std::shared_mutex access_mutex_;
  std::optional<std::string> access_token_;
  mutable std::shared_mutex refresh_mutex_;
  std::optional<std::string> refresh_token_;
  runtime::WatchSender<bool> startup_done_{false};
  runtime::AsyncMutex<CancelSlot> login_cancel_;
  runtime::AsyncMutex<TaskSlot> login_task_;
  std::mutex refresh_in_flight_mutex_;
  std::shared_ptr<SharedRefresh> refresh_in_flight_;
};

// Puts a token pair into memory and, when it has a refresh token, into the
// keychain item (on the caller's thread). A failed store is only logged.
void apply_token_pair(AuthState& state, const TokenPair& pair, const KeyringEntry& entry);
// Clears both tokens, then deletes the item on the caller's thread (failures logged).
void apply_logout(AuthState& state, const KeyringEntry& entry);
// Deletes the item on a fresh thread and joins it; its outcome is dropped (a delete that
// could not run at all is logged).
void delete_from_keyring();
// After a failed silent refresh: a refused refresh token is forgotten, in memory and
// in the keychain; after any other failure it is kept for the next refresh, so that
// a start or a call without network does not sign the user out for good.
void forget_refused_refresh_token(AuthState& state, const RefreshFailure& failure);
// Reads the item: the token, or the store's short name of the failure.
std::expected<std::string, std::string> load_from_keyring();

// Puts the new pair into `login_cancel` and returns the previous sender; gives
// `token` the next generation.
runtime::Task<std::optional<CancelSender>> swap_login_cancel(AuthState& state, CancelSender sender,
                                                             LoginIdentityToken token);
// Empties `login_cancel` when it holds the pair of `token`.
runtime::Task<void> clear_login_cancel(AuthState& state, const LoginIdentityToken& token);

// The sign-in restore at start-up; the setup step spawns it once.
runtime::Task<void> startup_silent_refresh(shell::AppHandle app);
// The same with its collaborators given, for tests without a shell.
runtime::Task<void> startup_silent_refresh(AuthState& state, Provider provider, Emitter emit);

}  // namespace lexorin::auth
