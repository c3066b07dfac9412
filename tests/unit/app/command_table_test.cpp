// What a new command must bring along, checked without a desktop: arguments
// that the test calling every command can send, and a row in the table for
// every command the front end's bridge calls.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "app/dispatcher.hpp"
#include "support/temp_dir.hpp"

namespace lexorin::app {
namespace {

struct FrontEndCalls {
  std::set<std::string> names;
  int unnamed = 0;  // calls whose command is not a quoted literal
};

// The commands that a bridge source calls through `invoke`; the shell's own
// operations ("plugin:...") are not commands of the table.
FrontEndCalls invoked_commands(const std::string& source) {
  static const std::regex call(R"(\binvoke\s*(<[^(]*>)?\s*\(\s*)");
  static const std::regex literal(R"(^(["'`])([^"'`$]+)\1)");
  FrontEndCalls calls;
  for (auto it = std::sregex_iterator(source.begin(), source.end(), call); it != std::sregex_iterator();
       ++it) {
    std::smatch name;
    const auto rest = source.cbegin() + it->position() + it->length();
    if (!std::regex_search(rest, source.cend(), name, literal, std::regex_constants::match_continuous)) {
      ++calls.unnamed;
    } else if (!name[2].str().starts_with("plugin:")) {
      calls.names.insert(name[2].str());
    }
  }
  return calls;
}

TEST(CommandTable, EveryCommandHasSampleArguments) {
  for (const Command& command : command_table()) {
    const Json args = Json::parse(command_sample_args(command.name), nullptr, false);
    EXPECT_TRUE(args.is_object()) << command.name << ": \"" << command_sample_args(command.name) << "\"";
  }
}

TEST(CommandTable, HoldsEveryCommandTheFrontEndCalls) {
  const FrontEndCalls calls = invoked_commands(testing::read_text(LEXORIN_FRONT_END_COMMANDS));
  ASSERT_FALSE(calls.names.empty()) << "no command call found in " << LEXORIN_FRONT_END_COMMANDS;
  EXPECT_EQ(calls.unnamed, 0) << "every call in " << LEXORIN_FRONT_END_COMMANDS
                              << " names its command literally";
  const CommandIndex index(command_table());
  for (const std::string& name : calls.names)
    EXPECT_NE(index.find(name), nullptr)
        << "the front end calls \"" << name << "\", which is not in the table";
}

// The reader of the bridge finds calls in the forms the bridge writes them,
// and counts a call it cannot name rather than passing over it.
TEST(CommandTable, FrontEndCallsAreReadInEveryForm) {
  const std::string source = R"(import { getVersion, invoke } from "../shell";
// the shell's invoke operation, in a comment
export const a = () => invoke<null>("hide_app");
export const b = (request: R) =>
  invoke<SelectionContext | null>(
    "consume_pending_context", { ...request });
export const c = () => invoke<ActionInfo[]>('get_actions');
export const d = () => invoke("plugin:app|version");
export const e = (name: string) => invoke<null>(name);
export const f = (x: string) => invoke<null>(`stream_${x}`);
)";
  const FrontEndCalls calls = invoked_commands(source);
  EXPECT_EQ(calls.names, (std::set<std::string>{"hide_app", "consume_pending_context", "get_actions"}));
  EXPECT_EQ(calls.unnamed, 2);
}

}  // namespace
}  // namespace lexorin::app
