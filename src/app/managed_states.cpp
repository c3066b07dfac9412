/*
 * Registers the shared states with the shell's builder, ending with the streaming client and the
 * sign-in state. The caller makes the sign-in state and hands its pointer over.
 */
#include "app/managed_states.hpp"

#include "commands/states.hpp"
#include "llm/llm_client.hpp"

namespace lexorin::app {

std::expected<void, std::string> manage_states(shell::Builder& builder,
                                               std::shared_ptr<auth::AuthState> auth) {
  builder.manage(std::make_shared<commands::StreamCancelFlag>())
      .manage(std::make_shared<commands::SuppressBlur>())
      .manage(std::make_shared<commands::TrayToggleInProgress>())
      .manage(std::make_shared<commands::KeepWindow>())
      .manage(std::make_shared<commands::PreviousAppBundleId>())
      .manage(std::make_shared<commands::CurrentShortcut>())
      .manage(std::make_shared<commands::PendingHotkeyContext>())
      .manage(std::make_shared<commands::PendingReplacement>());
  auto llm = llm::LlmClient::create();
  // Returning here leaves the earlier states in the builder and the sign-in state unregistered, so
  // the builder is not ready to run.
  if (!llm) return std::unexpected(llm.error());
  builder.manage(std::make_shared<llm::LlmClient>(std::move(*llm)));
  builder.manage(std::move(auth));
  return {};
}

}  // namespace lexorin::app
