// The table of the application's commands. Each entry decodes its arguments
// (rejecting the call before the body runs) and calls the body in its room.
#include "app/dispatcher.hpp"
#include "commands/capture_commands.hpp"
#include "commands/check_for_updates.hpp"
#include "commands/replace.hpp"
#include "commands/service_calls.hpp"
#include "commands/settings_update.hpp"
#include "commands/sign_in.hpp"
#include "commands/stream_commands.hpp"
#include "commands/window_commands.hpp"

namespace lexorin::app {

namespace {

constexpr Command kCommands[] = {
    {"get_settings", &commands::get_settings},
    {"update_settings", &commands::update_settings},
    {"open_settings", &commands::open_settings},
    {"hide_app", &commands::hide_app},
    {"set_keep_window", &commands::set_keep_window},
    {"set_shortcut_recording", &commands::set_shortcut_recording},
    {"replace_in_source", &commands::replace_in_source},
    {"consume_pending_context", &commands::consume_pending_context},
    {"get_selected_text", &commands::get_selected_text},
    {"get_selected_text_context", &commands::get_selected_text_context},
    {"check_accessibility_permission", &commands::check_accessibility_permission},
    {"request_accessibility_permission", &commands::request_accessibility_permission},
    {"get_cursor_position", &commands::get_cursor_position},
    {"login", &commands::login},
    {"refresh_token", &commands::refresh_token},
    {"get_auth_status", &commands::get_auth_status},
    {"logout", &commands::logout},
    {"get_actions", &commands::get_actions},
    {"stream_llm_action", &commands::stream_llm_action},
    {"cancel_llm_stream", &commands::cancel_llm_stream},
    {"get_feature_flags", &commands::get_feature_flags},
    {"track_analytics_event", &commands::track_analytics_event},
    {"check_for_updates", &commands::check_for_updates},
};

}  // namespace

std::span<const Command> command_table() { return kCommands; }

}  // namespace lexorin::app
