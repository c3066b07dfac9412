/*
 * Runs register_startup_shortcut against a fake registry and a fake settings store, and checks
 * which accelerators it tries, what ends up in force and what is saved. The fixture hands both
 * fakes over as callbacks that write into its own members, so a test fills the refused set first,
 * calls run and then reads the records. Two tests also pass the outcome to
 * refused_shortcut_notice, which ties the registration to what the user is told.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "app/setup.hpp"

namespace lexorin::app {
namespace {

// A shortcut registry that refuses some texts, and a store that records saves.
struct Fixture {
  std::set<std::string> refused;
  std::vector<std::string> attempts;
  std::vector<settings::AppSettings> saves;
  commands::CurrentShortcut current;

  StartupShortcut run(const settings::AppSettings& loaded) {
    return register_startup_shortcut(
        loaded, current,
        [this](const std::string& a) -> std::expected<void, std::string> {
          // The attempt is recorded before the refusal is decided, so refused accelerators show up
          // in the list too, in the order tried.
          attempts.push_back(a);
          if (refused.contains(a)) return std::unexpected("refused '" + a + "'");
          return {};
        },
        [this](const settings::AppSettings& s) { saves.push_back(s); });
  }
};

settings::AppSettings settings(std::string shortcut) {
  auto s = settings::AppSettings::default_settings();
  s.global_shortcut = std::move(shortcut);
  // A second field is set so that comparing whole settings also covers something other than the
  // shortcut.
  s.appearance = "dark";
  return s;
}

TEST(StartupShortcut, TheSavedAcceleratorIsRegisteredAndNothingIsWritten) {
  Fixture f;
  const StartupShortcut outcome = f.run(settings("Alt+Space"));
  EXPECT_EQ(outcome.in_force(), "Alt+Space");
  EXPECT_EQ(refused_shortcut_notice(outcome), std::nullopt) << "nothing to tell";
  EXPECT_EQ(f.attempts, std::vector<std::string>{"Alt+Space"});
  EXPECT_EQ(f.current.get(), "Alt+Space");
  EXPECT_TRUE(f.saves.empty());
}

TEST(StartupShortcut, ARefusedSavedAcceleratorFallsBackToTheDefaultAndSavesIt) {
  Fixture f;
  f.refused = {"Ctrl+Nope"};
  const StartupShortcut outcome = f.run(settings("Ctrl+Nope"));
  EXPECT_EQ(outcome.saved_error, "refused 'Ctrl+Nope'");
  EXPECT_EQ(outcome.in_force(), "CommandOrControl+Shift+E");
  EXPECT_EQ(f.attempts, (std::vector<std::string>{"Ctrl+Nope", "CommandOrControl+Shift+E"}));
  EXPECT_EQ(f.current.get(), "CommandOrControl+Shift+E");
  ASSERT_EQ(f.saves.size(), 1u);
  EXPECT_EQ(f.saves[0], settings("CommandOrControl+Shift+E"));  // the other fields as loaded
}

TEST(StartupShortcut, WhenTheDefaultFailsTooOneWarningAndNoSave) {
  // The second value is the default itself: it is still tried twice, so the expected attempts hold
  // the same text two times.
  for (const char* saved : {"Alt+Q", "CommandOrControl+Shift+E"}) {
    Fixture f;
    f.refused = {"Alt+Q", "CommandOrControl+Shift+E"};
    // A marker value shows that a failed registration leaves the current shortcut as it was.
    f.current.set("untouched");
    const StartupShortcut outcome = f.run(settings(saved));
    EXPECT_EQ(outcome.in_force(), std::nullopt);
    const auto notice = refused_shortcut_notice(outcome);
    ASSERT_TRUE(notice.has_value());
    EXPECT_EQ(notice->log_line,
              "Warning: could not register CommandOrControl+Shift+E: refused 'CommandOrControl+Shift+E'");
    EXPECT_EQ(f.attempts, (std::vector<std::string>{saved, "CommandOrControl+Shift+E"}));
    EXPECT_EQ(f.current.get(), "untouched");
    EXPECT_TRUE(f.saves.empty());
  }
}

}  // namespace
}  // namespace lexorin::app
