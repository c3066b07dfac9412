/*
 * Checks the state an application keeps by type: Builder::manage registers a shared object and an
 * AppHandle finds it again. The last test covers call_on_main_thread when no loop is running.
 */
#include <gtest/gtest.h>

#include "shell/app.hpp"
#include "shell/main_thread.hpp"

namespace lexorin::shell {
namespace {

struct Counter {
  int value = 0;
};
// Not passed to manage in any test, so looking it up must fail.
struct Unregistered {};

TEST(ManagedState, RegisteredOnceAndFoundByType) {
  Builder builder;
  builder.manage(std::make_shared<Counter>(Counter{7}));
  const AppHandle& app = builder.handle();
  EXPECT_EQ(app.state<Counter>().value, 7);
  app.state<Counter>().value = 8;
  // The copy sees the 8 written through the first handle, so handles share the state.
  const AppHandle copy = app;
  EXPECT_EQ(copy.state_ptr<Counter>()->value, 8);
  EXPECT_EQ(copy.try_state<Unregistered>(), nullptr);
}

TEST(ManagedStateDeath, SecondRegistrationIsFatal) {
  // This style runs the test binary afresh for the child, which is more robust than a bare fork
  // once threads exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        Builder builder;
        builder.manage(std::make_shared<Counter>());
        builder.manage(std::make_shared<Counter>());
      },
      "state of type lexorin::shell::.*Counter is already managed");
}

TEST(ManagedStateDeath, LookupOfUnregisteredTypeIsFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        Builder builder;
        (void)builder.handle().state<Unregistered>();
      },
      "state of type lexorin::shell::.*Unregistered is not managed");
}

TEST(MainThread, WithoutALoopCallsRunAtOnce) {
  // Before the application runs there is no loop to wait for: no deadlock.
  EXPECT_EQ(call_on_main_thread([] { return 41 + 1; }), 42);
}

}  // namespace
}  // namespace lexorin::shell
