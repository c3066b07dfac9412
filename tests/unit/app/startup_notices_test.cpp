// What the user is told at start: the texts name what was refused, what is in force and what still
// works.
#include "app/startup_notices.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lexorin::app {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Different spellings of one shortcut must give one label: CommandOrControl, Control and
// lower-case ctrl all become Ctrl, KeyE becomes E and Digit1 becomes 1. Names such as F5, Space
// and Up pass through unchanged.
TEST(StartupNotices, ShortcutLabelsReadAsOnTheKeyboard) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"CommandOrControl+Shift+E", "Ctrl+Shift+E"},
      {"CommandOrControl+Shift+KeyE", "Ctrl+Shift+E"},
      {"Control+Alt+J", "Ctrl+Alt+J"},
      {"ctrl+alt+j", "Ctrl+Alt+J"},
      {"Alt+Digit1", "Alt+1"},
      {"Shift+F5", "Shift+F5"},
      {"Alt+Space", "Alt+Space"},
      {"Super+Up", "Super+Up"},
  };
  for (const auto& [accelerator, label] : cases) EXPECT_EQ(shortcut_label(accelerator), label) << accelerator;
}

TEST(StartupNotices, ARefusedSavedShortcutNamesItAndTheOneInForce) {
  // With default_error left out, the outcome says that the default was registered in place of the
  // saved accelerator. That is why both texts must also name Ctrl+Shift+E, which appears nowhere
  // in this input.
  const StartupShortcut outcome{
      .saved = "Control+Alt+J",
      .saved_error = "Another application already uses the shortcut 'Control+Alt+J'"};
  const auto notice = refused_shortcut_notice(outcome);
  ASSERT_TRUE(notice.has_value());
  for (const std::string& text : {notice->log_line, notice->notification.body}) {
    EXPECT_THAT(text, HasSubstr("Ctrl+Alt+J"));
    EXPECT_THAT(text, HasSubstr("Another application already uses"));
    EXPECT_THAT(text, HasSubstr("Ctrl+Shift+E"));
  }
  EXPECT_THAT(notice->log_line, ::testing::StartsWith("[startup] "));
  EXPECT_THAT(notice->notification.summary, HasSubstr("Ctrl+Alt+J"));
}

TEST(StartupNotices, WithNoShortcutInForceTheWarningIsTheLogLineAndTheTrayIsNamed) {
  struct Case {
    std::string saved;
    std::string saved_error;
    std::vector<std::string> named;
  };
  // In the first row two different shortcuts were refused, so the body must give each label with
  // its own reason. In the second the saved shortcut is the default itself, which leaves one label
  // and one reason to name.
  const std::vector<Case> cases = {
      {"Control+Alt+J", "held J", {"Ctrl+Alt+J", "held J", "Ctrl+Shift+E", "held E"}},
      {"CommandOrControl+Shift+E", "held E", {"Ctrl+Shift+E", "held E"}},
  };
  for (const auto& c : cases) {
    const auto notice =
        refused_shortcut_notice({.saved = c.saved, .saved_error = c.saved_error, .default_error = "held E"});
    ASSERT_TRUE(notice.has_value());
    // The log line is matched whole: it keeps the accelerator's registry spelling instead of the
    // keyboard label, and gives the default's error alone. The refusal of the saved shortcut, such
    // as "held J", is looked for in the notification body.
    EXPECT_EQ(notice->log_line, "Warning: could not register CommandOrControl+Shift+E: held E");
    for (const auto& name : c.named) EXPECT_THAT(notice->notification.body, HasSubstr(name)) << c.saved;
    EXPECT_THAT(notice->notification.body, HasSubstr("Open Lexorin"));
    EXPECT_THAT(notice->notification.summary, HasSubstr("no shortcut"));
  }
}

TEST(StartupNotices, AWaylandSessionSaysWhereTheShortcutWorksAndThatOpenWorksEverywhere) {
  const Notice notice = wayland_notice("Alt+Space");
  for (const std::string& text : {notice.log_line, notice.notification.body}) {
    EXPECT_THAT(text, HasSubstr("Alt+Space"));
    EXPECT_THAT(text, HasSubstr("X11 application"));
    EXPECT_THAT(text, HasSubstr("Open Lexorin"));
  }
}

TEST(StartupNotices, WithoutATrayHostTheShortcutTheSettingsFileAndATrayHostAreNamed) {
  const std::string file = "/home/someone/.local/share/app.lexorin.main/settings.json";
  // The accelerator goes in with its registry spelling and must come out as the label
  // Ctrl+Shift+E.
  const Notice with = no_tray_host_notice("CommandOrControl+Shift+E", file);
  for (const std::string& text : {with.log_line, with.notification.body}) {
    EXPECT_THAT(text, HasSubstr("Ctrl+Shift+E still opens the panel"));
    EXPECT_THAT(text, HasSubstr(file));
    EXPECT_THAT(text, HasSubstr("tray host"));
  }
  // An absent accelerator means that no shortcut is in force, so the body must drop the "still
  // opens" promise and say that nothing opens the panel.
  const Notice without = no_tray_host_notice(std::nullopt, file);
  EXPECT_THAT(without.notification.body, Not(HasSubstr("still opens")));
  EXPECT_THAT(without.notification.body, HasSubstr("nothing opens the panel"));
}

}  // namespace
}  // namespace lexorin::app
