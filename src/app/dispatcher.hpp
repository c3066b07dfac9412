// Matches a page call against the command table and runs its body as a task.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "commands/command.hpp"

namespace lexorin::app {

using commands::Call;
using commands::Command;
using commands::CommandResult;
using commands::Json;

// Every command the front end may call; both windows may call all of them.
std::span<const Command> command_table();

// Arguments that a command of the table accepts, as the JSON text of the
// arguments object: what the test that calls every command sends. Empty for
// a name that is not in the table.
std::string_view command_sample_args(std::string_view name);

// Exact, case-sensitive lookup, bucketed by name length. Names outside
// 5..32 bytes are never compared.
class CommandIndex {
 public:
  static constexpr std::size_t kMinName = 5;
  static constexpr std::size_t kMaxName = 32;

  explicit CommandIndex(std::span<const Command> table);
  const Command* find(std::string_view name) const;

 private:
  std::array<std::vector<const Command*>, kMaxName + 1> buckets_;
};

// The invoke handler: true when the name is a command (the call is then
// answered by the command's task), false otherwise.
bool dispatch_command(const shell::AppHandle& app, shell::InvokeRequest&& request);

}  // namespace lexorin::app
