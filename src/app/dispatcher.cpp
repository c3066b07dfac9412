/*
 * Finds the command that a page call names and runs it as a task on the runtime. Dispatch moves
 * the request's parts into a call; the spawned coroutine awaits the body and answers through the
 * resolver.
 */
#include "app/dispatcher.hpp"

#include <exception>

namespace lexorin::app {

// The buckets keep pointers into the table, so the table must outlive the index. A name outside
// the length limits is left out and can never be found.
CommandIndex::CommandIndex(std::span<const Command> table) {
  for (const auto& command : table)
    if (command.name.size() >= kMinName && command.name.size() <= kMaxName)
      buckets_[command.name.size()].push_back(&command);
}

const Command* CommandIndex::find(std::string_view name) const {
  if (name.size() < kMinName || name.size() > kMaxName) return nullptr;
  for (const Command* command : buckets_[name.size()])
    if (command->name == name) return command;
  return nullptr;
}

namespace {

runtime::Task<void> run_command(const Command* command, Call call, shell::Resolver resolver) {
  CommandResult result;
  try {
    result = co_await command->body(std::move(call));
  } catch (const std::exception& e) {
    // A standard exception from the body becomes an error answer, so the page still gets a reply.
    result = std::unexpected(std::string("internal error: ") + e.what());
  }
  resolver.answer(std::move(result));
}

}  // namespace

bool dispatch_command(const shell::AppHandle& app, shell::InvokeRequest&& request) {
  static const CommandIndex index(command_table());
  const Command* command = index.find(request.command);
  if (command == nullptr) return false;
  // The name comes from the table, not from the request, because `Call` holds only a view of it
  // and the task can outlive the request.
  Call call{app, std::move(request.args), std::move(request.window), command->name};
  app.runtime().spawn(run_command(command, std::move(call), std::move(request.resolver)));
  return true;
}

}  // namespace lexorin::app
