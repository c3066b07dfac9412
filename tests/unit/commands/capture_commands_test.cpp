/*
 * Runs the command coroutines as the app would, on the runtime of a shell builder, and checks the
 * JSON or error they answer. Commands share data through the states registered with the builder: a
 * test puts a value into a state, calls a command and looks at the answer or at the state
 * afterwards. With no desktop to read from, most commands still answer with a value, and only the
 * cursor position gives an error.
 */
#include "commands/capture_commands.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "commands/replace.hpp"
#include "commands/states.hpp"
#include "shell/app.hpp"

namespace lexorin::commands {
namespace {

// The commands run in a process without a display or a session bus: every
// platform read fails, and the commands must answer as they do for a failed capture.
class CaptureCommands : public ::testing::Test {
 protected:
  // The variables go before any command runs, since on a real desktop the reads could succeed and
  // the expected failures would not occur. GoogleTest makes a new fixture for each test, so the
  // three states start out empty every time.
  void SetUp() override {
    unsetenv("DISPLAY");
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    builder.manage(std::make_shared<PendingHotkeyContext>());
    builder.manage(std::make_shared<PendingReplacement>());
    builder.manage(std::make_shared<PreviousAppBundleId>());
  }

  // Starts the coroutine on the runtime's executor and blocks the test until its answer is there.
  // An exception thrown in the command is rethrown here by get().
  commands::CommandResult call(runtime::Task<commands::CommandResult> (*body)(commands::Call),
                               std::string_view name, shell::Json args = shell::Json::object()) {
    commands::Call c{builder.handle(), std::move(args), "main", name};
    return asio::co_spawn(builder.handle().runtime().executor(), body(std::move(c)), asio::use_future).get();
  }

  shell::Builder builder;
};

TEST_F(CaptureCommands, PendingContextIsDeliveredOnce) {
  // The last member is the capture error. It is nullopt, so the answer below has no capture_error
  // key.
  builder.handle().state<PendingHotkeyContext>().set(
      SelectionContext{"picked", true, "org.example.Editor", "accessibility", std::nullopt});
  const auto first = call(&consume_pending_context, "consume_pending_context");
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, shell::Json::parse(R"({"text":"picked","editable":true,"source_app":"org.example.Editor",
                                           "capture_method":"accessibility"})"));
  // The first call emptied the state, and an empty state answers null, not an error.
  const auto second = call(&consume_pending_context, "consume_pending_context");
  ASSERT_TRUE(second);
  EXPECT_TRUE(second->is_null());
}

// A failed capture is not visible to the caller of this command: it gets the constant text as a
// normal answer. The size pins the constant itself.
TEST_F(CaptureCommands, SelectedTextFallsBackToTheSampleText) {
  const auto answer = call(&get_selected_text, "get_selected_text");
  ASSERT_TRUE(answer);
  ASSERT_TRUE(answer->is_string());
  EXPECT_EQ(answer->get<std::string>(), kSampleText);
  EXPECT_EQ(answer->get<std::string>().size(), 239u);
}

TEST_F(CaptureCommands, FailedCaptureIsCarriedInTheContext) {
  // Here the failure is reported, but as a capture_error inside a successful answer, with empty
  // text.
  const auto answer = call(&get_selected_text_context, "get_selected_text_context");
  ASSERT_TRUE(answer);
  EXPECT_EQ(*answer, shell::Json::parse(R"({"text":"","editable":false,"capture_method":"clipboard_fallback",
                                            "capture_error":"not_available"})"));
  EXPECT_FALSE(answer->contains("source_app"));
}

TEST_F(CaptureCommands, PermissionAndCursorWithoutADesktop) {
  const auto trusted = call(&check_accessibility_permission, "check_accessibility_permission");
  ASSERT_TRUE(trusted);
  EXPECT_EQ(*trusted, shell::Json(false));

  // The request answers null whether or not there is a desktop that could grant anything.
  const auto requested = call(&request_accessibility_permission, "request_accessibility_permission");
  ASSERT_TRUE(requested);
  EXPECT_TRUE(requested->is_null());

  const auto cursor = call(&get_cursor_position, "get_cursor_position");
  ASSERT_FALSE(cursor);
  EXPECT_EQ(cursor.error(), "Unknown error: Failed to create CGEventSource");
}

TEST_F(CaptureCommands, ReplaceParksTheTextOnlyOnceASourceIsKnownAndAlwaysAnswersNull) {
  // A reference to the state the command itself uses, so each check below sees what the last call
  // parked.
  auto& pending = builder.handle().state<PendingReplacement>();
  // No previous app is set yet, so the text is dropped, and the null answer does not tell the
  // caller.
  const auto first = call(&replace_in_source, "replace_in_source", {{"text", "lost"}});
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->is_null());
  EXPECT_EQ(pending.get(), std::nullopt);

  builder.handle().state<PreviousAppBundleId>().set("Gedit");
  // There is one slot and no queue: the second text replaces the first.
  for (const char* text : {"older", "newer"}) {
    const auto answer = call(&replace_in_source, "replace_in_source", {{"text", text}});
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->is_null());
  }
  EXPECT_EQ(pending.get(), "newer");

  // A call without its text is refused before anything is parked.
  EXPECT_FALSE(call(&replace_in_source, "replace_in_source"));
  EXPECT_EQ(pending.get(), "newer");
}

}  // namespace
}  // namespace lexorin::commands
