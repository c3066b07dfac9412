// The table of the application's commands. Each entry decodes its arguments
// (rejecting the call before the body runs) and calls the body in its room.
#include <array>

#include "app/dispatcher.hpp"
#include "commands/capture_commands.hpp"
#include "commands/check_for_updates.hpp"
#include "commands/replace.hpp"
#include "commands/service_calls.hpp"
#include "commands/settings_update.hpp"
#include "commands/shortcut_state.hpp"
#include "commands/sign_in.hpp"
#include "commands/stream_commands.hpp"
#include "commands/window_commands.hpp"

namespace lexorin::app {

namespace {

// A command with arguments it accepts, so that a command cannot be added
// without them; the test that calls every command sends these.
struct Entry {
  Command command;
  std::string_view sample_args;  // JSON text of the arguments object
};

constexpr Entry kEntries[] = {
    {{"get_settings", &commands::get_settings}, "{}"},
    {{"update_settings", &commands::update_settings}, R"({"key": "appearance", "value": "system"})"},
    {{"get_shortcut_state", &commands::get_shortcut_state}, "{}"},
    {{"open_settings", &commands::open_settings}, "{}"},
    {{"hide_app", &commands::hide_app}, "{}"},
    {{"set_keep_window", &commands::set_keep_window}, R"({"keep": false})"},
    {{"set_shortcut_recording", &commands::set_shortcut_recording}, R"({"recording": false})"},
    {{"replace_in_source", &commands::replace_in_source}, R"({"text": "replacement"})"},
    {{"consume_pending_context", &commands::consume_pending_context}, "{}"},
    {{"get_selected_text", &commands::get_selected_text}, "{}"},
    {{"get_selected_text_context", &commands::get_selected_text_context}, "{}"},
    {{"check_accessibility_permission", &commands::check_accessibility_permission}, "{}"},
    {{"request_accessibility_permission", &commands::request_accessibility_permission}, "{}"},
    {{"get_cursor_position", &commands::get_cursor_position}, "{}"},
    {{"login", &commands::login}, "{}"},
    {{"refresh_token", &commands::refresh_token}, "{}"},
    {{"get_auth_status", &commands::get_auth_status}, "{}"},
    {{"logout", &commands::logout}, "{}"},
    {{"get_actions", &commands::get_actions}, "{}"},
    {{"stream_llm_action", &commands::stream_llm_action},
     R"({"text": "every command", "action": "upper", "requestId": "every-command"})"},
    {{"cancel_llm_stream", &commands::cancel_llm_stream}, R"({"requestId": "every-command"})"},
    {{"get_feature_flags", &commands::get_feature_flags}, "{}"},
    {{"track_analytics_event", &commands::track_analytics_event}, R"({"event": "every_command"})"},
    {{"check_for_updates", &commands::check_for_updates}, "{}"},
};

constexpr auto kCommands = [] {
  std::array<Command, std::size(kEntries)> commands{};
  for (std::size_t i = 0; i < commands.size(); ++i) commands[i] = kEntries[i].command;
  return commands;
}();

}  // namespace

std::span<const Command> command_table() { return kCommands; }

std::string_view command_sample_args(std::string_view name) {
  for (const Entry& entry : kEntries)
    if (entry.command.name == name) return entry.sample_args;
  return {};
}

}  // namespace lexorin::app
