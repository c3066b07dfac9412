// The calling convention of the application's commands.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "runtime/runtime.hpp"
#include "shell/app.hpp"
#include "shell/command_args.hpp"

namespace lexorin::app {

using shell::CommandResult;
using shell::Json;

// One page call, as a command body receives it.
struct Call {
  shell::AppHandle app;
  Json args;  // a JSON object
  std::string window;
  std::string_view command;
};

using CommandBody = runtime::Task<CommandResult> (*)(Call);

struct Command {
  std::string_view name;
  CommandBody body;
};

// Every command the front end may call; both windows may call all of them.
std::span<const Command> command_table();

}  // namespace lexorin::app

// Unwraps a decoded argument or answers the call with the decoding error.
#define LEX_TRY_ARG(var, expr)                                          \
  auto var##_decoded = (expr);                                          \
  if (!var##_decoded) co_return std::unexpected(var##_decoded.error()); \
  auto var = std::move(*var##_decoded)
