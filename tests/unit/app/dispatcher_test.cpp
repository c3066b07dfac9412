/*
 * Tests finding a command by its name, first in a small table with near misses, then in the
 * program's own table.
 */
#include "app/dispatcher.hpp"

#include <gtest/gtest.h>

namespace lexorin::app {
namespace {

runtime::Task<CommandResult> body(Call) { co_return Json(nullptr); }

constexpr Command kTable[] = {{"login", &body}, {"logout", &body}, {"get_actions", &body}};

TEST(CommandIndex, MatchesExactNamesOnly) {
  const CommandIndex index(kTable);
  // The cases hold views, so this string must outlive the loop over them.
  static const std::string too_long(33, 'x');
  struct Case {
    std::string_view name;
    bool found;
  };
  // The explicit length 6 keeps the NUL in the view; built from the literal alone, the view would
  // end before it and match "login".
  const Case cases[] = {
      {"login", true},
      {"logout", true},
      {"get_actions", true},
      {"Login", false},
      {"login ", false},
      {"logi", false},
      {"get_action", false},
      {"get_actionS", false},
      {"", false},
      {"a", false},
      {std::string_view("login\0", 6), false},
      {too_long, false},
  };
  for (const auto& c : cases) EXPECT_EQ(index.find(c.name) != nullptr, c.found) << c.name;
}

TEST(CommandIndex, TableHoldsOnlyUsableNames) {
  for (const auto& command : command_table()) {
    EXPECT_GE(command.name.size(), CommandIndex::kMinName) << command.name;
    EXPECT_LE(command.name.size(), CommandIndex::kMaxName) << command.name;
    // Comparing addresses also catches a duplicate name, since one lookup cannot return both rows.
    EXPECT_EQ(CommandIndex(command_table()).find(command.name), &command);
  }
}

}  // namespace
}  // namespace lexorin::app
