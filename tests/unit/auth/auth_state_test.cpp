/*
 * Checks the state shared by the sign-in code: the two tokens, the startup flag that coroutines
 * can wait for, and the slot holding the cancel sender of the login at work. Tokens are read and
 * written directly, while the waits and the slot are coroutines that the tests drive to their end
 * on a real runtime.
 */
#include "auth/auth_state.hpp"

#include <gtest/gtest.h>

namespace lexorin::auth {
namespace {

// Blocks the test's thread until the task ends, and rethrows what the task threw. Calling it from
// one of the runtime's own threads could block the thread that the task needs.
template <class T>
T run(runtime::Runtime& rt, runtime::Task<T> task) {
  return asio::co_spawn(rt.executor(), std::move(task), asio::use_future).get();
}

TEST(AuthState, StartsSignedOutWithTheCompiledEndpoints) {
  AuthState state;
  EXPECT_EQ(state.get_token(), std::nullopt);
  EXPECT_EQ(state.get_refresh_token(), std::nullopt);
  EXPECT_FALSE(state.startup_is_done());
  EXPECT_EQ(state.endpoints().identity_provider, compiled_endpoints().identity_provider);
}

TEST(AuthState, TokensAreIndependent) {
  AuthState state;
  state.set_token("a");
  state.set_refresh_token("r");
  state.clear_token();
  EXPECT_EQ(state.get_token(), std::nullopt);
  EXPECT_EQ(state.get_refresh_token(), "r");
  state.set_token("b");
  state.clear_refresh_token();
  EXPECT_EQ(state.get_token(), "b");
  EXPECT_EQ(state.get_refresh_token(), std::nullopt);
}

TEST(AuthState, StartupDoneSeenByLateWaiters) {
  runtime::Runtime rt(2, 1);
  AuthState state;
  // Startup is not marked done yet, so the wait runs out after 20 ms and gives false.
  EXPECT_FALSE(run(rt, state.wait_for_startup(std::chrono::milliseconds(20))));
  state.mark_startup_done();
  auto receiver = state.subscribe_startup_done();
  EXPECT_TRUE(receiver.borrow());
  // Even a wait of zero succeeds, because the flag is already up.
  EXPECT_TRUE(run(rt, state.wait_for_startup(std::chrono::milliseconds(0))));
}

TEST(LoginCancelSlot, SwapReturnsThePreviousAndClearOnlyTakesItsOwn) {
  runtime::Runtime rt(2, 1);
  AuthState state;
  auto [first_sender, first_receiver] = runtime::watch_channel<std::monostate>();
  auto [second_sender, second_receiver] = runtime::watch_channel<std::monostate>();
  auto first = std::make_shared<LoginIdentity>();
  auto second = std::make_shared<LoginIdentity>();

  EXPECT_FALSE(run(rt, swap_login_cancel(state, std::move(first_sender), first)).has_value());
  auto previous = run(rt, swap_login_cancel(state, std::move(second_sender), second));
  ASSERT_TRUE(previous.has_value());
  EXPECT_LT(first->generation, second->generation);
  previous->send({});
  // The sender handed back still reaches the first receiver, so a new login can cancel the one it
  // replaces.
  EXPECT_TRUE(first_receiver.has_changed());

  // The first call's clear leaves the second call's pair alone.
  run(rt, clear_login_cancel(state, first));
  EXPECT_FALSE(second_receiver.is_closed());
  run(rt, clear_login_cancel(state, second));
  EXPECT_TRUE(second_receiver.is_closed());  // its sender was dropped with the pair
  // Closed but unchanged: dropping the sender delivers no cancel signal.
  EXPECT_FALSE(second_receiver.has_changed());
}

}  // namespace
}  // namespace lexorin::auth
