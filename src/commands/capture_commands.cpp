/*
 * Bodies of the page commands that capture a selection, handle the accessibility permission and
 * locate the cursor. The two capturing commands run their readers on the blocking pool and turn an
 * exception into an error answer; the permission and cursor commands ask a platform bridge made
 * for that call. Each result is converted to JSON before it is returned.
 */
#include "commands/capture_commands.hpp"

#include <exception>
#include <string>

#include "commands/capture_context.hpp"
#include "commands/cursor_position.hpp"
#include "commands/selection_context_json.hpp"
#include "commands/states.hpp"
#include "platform/ax_selection.hpp"
#include "platform/platform_bridge.hpp"

namespace lexorin::commands {

namespace {

using commands::Call;
using commands::CommandResult;
using shell::Json;

// Rethrows the stored exception to reach its text; one not derived from std::exception has none,
// hence the fixed wording.
std::string task_error(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return std::string("Task error: ") + e.what();
  } catch (...) {
    return "Task error: unknown failure";
  }
}

}  // namespace

// Taking empties the slot, so a second call gets null until another context is stored.
runtime::Task<CommandResult> consume_pending_context(Call call) {
  auto pending = call.app.state<PendingHotkeyContext>().take();
  if (!pending) co_return Json(nullptr);
  co_return Json(selection_context_to_json(*pending));
}

// Only an exception gives an error here. A capture that fails or finds nothing still answers with
// a context, whose `capture_error` holds the reason.
runtime::Task<CommandResult> get_selected_text_context(Call call) {
  std::exception_ptr failure;
  try {
    SelectionContext context = co_await call.app.runtime().spawn_blocking(
        [] { return build_selection_context_inner(platform::ax_selection::capture_selection_context()); });
    co_return Json(selection_context_to_json(context));
  } catch (...) {
    failure = std::current_exception();
  }
  co_return std::unexpected(task_error(failure));
}

runtime::Task<CommandResult> get_selected_text(Call call) {
  std::exception_ptr failure;
  try {
    FallbackResult read = co_await call.app.runtime().spawn_blocking([] { return selected_text_fallback(); });
    // A failure to read is answered with the sample text, like an empty selection.
    if (read && !is_blank(*read)) co_return Json(*read);
    co_return Json(kSampleText);
  } catch (...) {
    failure = std::current_exception();
  }
  co_return std::unexpected(task_error(failure));
}

runtime::Task<CommandResult> check_accessibility_permission(Call) {
  co_return Json(platform::make_bridge()->has_accessibility_permission());
}

runtime::Task<CommandResult> request_accessibility_permission(Call) {
  if (auto done = platform::make_bridge()->request_accessibility_permission(); !done)
    co_return std::unexpected(done.error().display());
  co_return Json(nullptr);
}

// The pair's first value becomes x and the second y: (512, 300) is answered as
// {"x":512.0,"y":300.0}.
runtime::Task<CommandResult> get_cursor_position(Call) {
  auto position = platform::make_bridge()->get_cursor_position();
  if (!position) co_return std::unexpected(position.error().display());
  co_return Json(cursor_position_to_json(CursorPosition{position->first, position->second}));
}

}  // namespace lexorin::commands
