// The command bodies' argument handling through a real application handle:
// a refused call changes nothing.
#include <gtest/gtest.h>

#include "commands/command.hpp"
#include "commands/service_calls.hpp"
#include "commands/states.hpp"
#include "commands/stream_commands.hpp"
#include "runtime/runtime.hpp"
#include "shell/app.hpp"

namespace lexorin::testing {
namespace {

using nlohmann::json;

// Command bodies run here directly on a handle from the builder, with no service to talk to. SetUp
// registers the cancel flag and the LLM client as managed states, and call waits for the body to
// finish before it hands back the result. The test holds the same flag object that the commands
// reach through the handle, so it can preset the flag before a call and read it afterwards.
class StreamCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    builder.manage(flag);
    auto llm = llm::LlmClient::create();
    ASSERT_TRUE(llm.has_value()) << llm.error();
    builder.manage(std::make_shared<llm::LlmClient>(std::move(*llm)));
  }

  shell::CommandResult call(commands::CommandBody body, std::string_view name, shell::Json args) {
    auto future =
        asio::co_spawn(rt.executor(), body(commands::Call{builder.handle(), std::move(args), "panel", name}),
                       asio::use_future);
    EXPECT_EQ(future.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    return future.get();
  }

  runtime::Runtime rt{1, 1};
  shell::Builder builder;
  std::shared_ptr<commands::StreamCancelFlag> flag = std::make_shared<commands::StreamCancelFlag>();
};

TEST_F(StreamCommandsTest, ArgumentErrorsLeaveTheCancelFlagAlone) {
  // The first four rows leave out all or one of text, action and requestId; the last three give
  // each of them in turn a value that is not a string.
  const json refused[] = {
      json::object(),
      {{"text", "t"}, {"action", "upper"}},
      {{"text", "t"}, {"requestId", "r"}},
      {{"action", "upper"}, {"requestId", "r"}},
      {{"text", 1}, {"action", "upper"}, {"requestId", "r"}},
      {{"text", "t"}, {"action", nullptr}, {"requestId", "r"}},
      {{"text", "t"}, {"action", "upper"}, {"requestId", json::array()}},
  };
  for (const auto& args : refused) {
    // Preset to true so that a refused call that cleared the flag would be noticed; false before
    // and after would prove nothing.
    flag->flag->store(true);
    const auto result = call(&commands::stream_llm_action, "stream_llm_action", args);
    EXPECT_FALSE(result.has_value()) << args.dump();
    EXPECT_TRUE(flag->flag->load()) << args.dump();
  }
}

TEST_F(StreamCommandsTest, CancelStoresTrueWhateverItNames) {
  auto result = call(&commands::cancel_llm_stream, "cancel_llm_stream", json::object());
  EXPECT_FALSE(result.has_value());
  EXPECT_FALSE(flag->flag->load());

  // The requestId must be present but is not matched against a running stream: "not-running" still
  // sets the flag.
  result = call(&commands::cancel_llm_stream, "cancel_llm_stream", {{"requestId", "not-running"}});
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_EQ(*result, json(nullptr));
  EXPECT_TRUE(flag->flag->load());
}

TEST_F(StreamCommandsTest, TrackWithoutAStringEventIsRefused) {
  // The event is missing, a number, or null; valid data beside it does not rescue the call.
  for (const json& args :
       {json::object(), json{{"event", 3}}, json{{"event", nullptr}, {"data", {{"a", 1}}}}}) {
    const auto result = call(&commands::track_analytics_event, "track_analytics_event", args);
    EXPECT_FALSE(result.has_value()) << args.dump();
  }
}

}  // namespace
}  // namespace lexorin::testing
