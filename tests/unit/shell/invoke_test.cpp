/*
 * Checks that a Resolver hands its sink exactly one result, whichever way the call ends: answered,
 * rejected, dropped, moved or raced by several threads. Each test collects what reaches the sink
 * and counts it after the resolver's scope has closed, so an extra answer from the destructor
 * would show. The last test fixes the wording of two error texts.
 */
#include "shell/invoke.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace lexorin::shell {
namespace {

struct Answers {
  std::mutex mutex;
  std::vector<CommandResult> seen;
  // The sink keeps a pointer to this object, so an Answers has to be declared before its resolver
  // and outlive it.
  Resolver::Sink sink() {
    return [this](CommandResult r) {
      std::lock_guard lock(mutex);
      seen.push_back(std::move(r));
    };
  }
};

TEST(Resolver, AnswersOnlyOnce) {
  Answers answers;
  {
    Resolver resolver(answers.sink());
    resolver.resolve(Json{{"a", 1}});
    resolver.reject("late");
    resolver.resolve(2);
  }
  ASSERT_EQ(answers.seen.size(), 1u);
  EXPECT_EQ(*answers.seen[0], (Json{{"a", 1}}));
}

TEST(Resolver, DroppingUnansweredRejects) {
  Answers answers;
  {
    Resolver resolver(answers.sink());
  }
  ASSERT_EQ(answers.seen.size(), 1u);
  ASSERT_FALSE(answers.seen[0]);
  EXPECT_EQ(answers.seen[0].error(), "the call was dropped without an answer");
}

TEST(Resolver, MovedFromResolverDoesNotAnswer) {
  Answers answers;
  {
    Resolver first(answers.sink());
    Resolver second(std::move(first));
    // NOLINTNEXTLINE(bugprone-use-after-move): the moved-from resolver is what this test calls.
    first.reject("from the moved-from one");
    second.resolve("value");
  }
  ASSERT_EQ(answers.seen.size(), 1u);
  EXPECT_EQ(*answers.seen[0], "value");
}

TEST(Resolver, RacingThreadsAnswerOnce) {
  for (int round = 0; round < 50; ++round) {
    Answers answers;
    {
      Resolver resolver(answers.sink());
      std::vector<std::thread> threads;
      for (int t = 0; t < 4; ++t) threads.emplace_back([&, t] { resolver.resolve(t); });
      // Joined before the resolver goes out of scope, since the threads use it by reference.
      for (auto& t : threads) t.join();
    }
    EXPECT_EQ(answers.seen.size(), 1u);
  }
}

TEST(ErrorTexts, Forms) {
  EXPECT_EQ(command_not_found_error("logn"), "command logn not found");
  EXPECT_EQ(argument_error("set_keep_window", "keep", "invalid type: expected a boolean"),
            "invalid args `keep` for command `set_keep_window`: invalid type: expected a boolean");
}

}  // namespace
}  // namespace lexorin::shell
