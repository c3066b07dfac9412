// The calling convention of the application's commands.
#pragma once

#include <string>
#include <string_view>

#include "runtime/runtime.hpp"
#include "shell/app_handle.hpp"
#include "shell/command_args.hpp"

namespace lexorin::commands {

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

}  // namespace lexorin::commands

// Unwraps a decoded argument or answers the call with the decoding error. `var` is the name it
// declares, which parentheses would not allow.
#define LEX_TRY_ARG(var, expr)                                          \
  auto var##_decoded = (expr);                                          \
  if (!var##_decoded) co_return std::unexpected(var##_decoded.error()); \
  auto var = std::move(*var##_decoded)  // NOLINT(bugprone-macro-parentheses)
