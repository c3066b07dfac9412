/*
 * Checks which window may carry out which operation. A Capability pairs window patterns with
 * operation names, and allows() needs both a pattern that fits the window, by the rules of
 * glob_match, and a grant for the operation. The tests go from the matcher through a hand-built
 * capability and the JSON form to the one that build_context supplies.
 */
#include "shell/capability.hpp"

#include <gtest/gtest.h>

#include "app/run.hpp"

namespace lexorin::shell {
namespace {

TEST(GlobMatch, Patterns) {
  struct Case {
    std::string_view pattern, text;
    bool match;
  };
  // A pattern must cover the whole text, with case. A star takes any run of characters, even none,
  // and a question mark takes exactly one. In "a*b*c" against "abbbbc" the second star can take
  // the three spare b's; "abcb" fails because nothing is left to cover the final b.
  const Case cases[] = {
      {"main", "main", true},
      {"main", "mainx", false},
      {"main", "mai", false},
      {"main", "Main", false},
      {"*", "", true},
      {"*", "anything", true},
      {"set*", "settings", true},
      {"set*", "main", false},
      {"*ings", "settings", true},
      {"s?ttings", "settings", true},
      {"s?ttings", "sttings", false},
      {"m*n", "main", true},
      {"m*n*", "mainwindow", true},
      {"a*b*c", "abbbbc", true},
      {"a*b*c", "abcb", false},
      {"", "", true},
      {"", "x", false},
      {"**", "x", true},
  };
  for (const auto& c : cases) EXPECT_EQ(glob_match(c.pattern, c.text), c.match) << c.pattern << " " << c.text;
}

TEST(Capability, ChecksWindowAndOperation) {
  const Capability capability({"main", "settings", "panel-*"},
                              {"window:hide", "event:listen", "app:version"});
  struct Case {
    std::string_view window, operation;
    bool allowed;
  };
  // "panel-2" is let in by the pattern "panel-*". Operations must fit in full: neither the
  // shortened "window:hid" nor "window:hide " with a trailing blank counts as window:hide.
  const Case cases[] = {
      {"main", "window:hide", true},   {"settings", "event:listen", true},  {"panel-2", "app:version", true},
      {"main", "log:log", false},      {"main", "window:set_title", false}, {"main", "window:hid", false},
      {"main", "window:hide ", false}, {"other", "window:hide", false},     {"Main", "window:hide", false},
      {"", "window:hide", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(capability.allows(c.window, c.operation), c.allowed) << c.window << " " << c.operation;
}

TEST(Capability, FromJsonRejectsMalformedForms) {
  // Both members are required and must be arrays of strings. An empty window pattern, a repeated
  // permission and a permission without exactly one colon are refused, as is one with nothing
  // before the colon.
  const char* bad[] = {
      "not json",
      "[]",
      R"({"permissions": ["window:hide"]})",
      R"({"windows": ["main"]})",
      R"({"windows": "main", "permissions": []})",
      R"({"windows": ["main"], "permissions": [1]})",
      R"({"windows": [""], "permissions": []})",
      R"({"windows": ["main"], "permissions": ["window:hide", "window:hide"]})",
      R"({"windows": ["main"], "permissions": ["hide"]})",
      R"({"windows": ["main"], "permissions": [":hide"]})",
      R"({"windows": ["main"], "permissions": ["window:a:b"]})",
  };
  for (const char* text : bad) EXPECT_FALSE(Capability::from_json(text)) << text;
  auto good = Capability::from_json(R"({"windows": ["main"], "permissions": ["window:hide", "app:name"]})");
  // Must come before the uses of good->, which are valid only on a parsed capability.
  ASSERT_TRUE(good) << good.error();
  EXPECT_EQ(good->grant_count(), 2u);
  EXPECT_TRUE(good->allows("main", "app:name"));
}

// The compiled-in capability: the 117 grants for "main" and "settings" only.
TEST(Capability, ConfiguredGrants) {
  const Capability& capability = app::build_context({}).capability;
  // The exact count makes this test fail whenever a grant is added or removed, so such a change
  // has to be made here as well.
  EXPECT_EQ(capability.grant_count(), 117u);
  const char* used_by_front_end[] = {
      "app:version",       "event:listen",        "event:unlisten",   "window:outer_position",
      "window:outer_size", "window:scale_factor", "window:hide",      "window:set_position",
      "window:set_size",   "window:show",         "window:set_focus", "window:is_visible",
      "window:is_focused", "process:exit",        "process:restart",  "store:get",
      "store:set",         "store:save",          "updater:check",    "global-shortcut:register"};
  for (const char* op : used_by_front_end) {
    EXPECT_TRUE(capability.allows("main", op)) << op;
    EXPECT_TRUE(capability.allows("settings", op)) << op;
    // Guards against a window pattern so wide that it would let in other windows.
    EXPECT_FALSE(capability.allows("other", op)) << op;
  }
  // Many of these share a prefix with a granted operation: "app:version" is allowed and "app:hide"
  // is not. A grant therefore covers one operation, not its whole group.
  const char* not_granted[] = {"log:log",
                               "window:set_title",
                               "window:minimize",
                               "window:maximize",
                               "window:set_always_on_top",
                               "app:hide",
                               "app:show",
                               "app:default_window_icon",
                               "global-shortcut:is_registered",
                               "global-shortcut:unregister_all",
                               "webview:create_webview_window"};
  for (const char* op : not_granted) EXPECT_FALSE(capability.allows("main", op)) << op;
}

}  // namespace
}  // namespace lexorin::shell
