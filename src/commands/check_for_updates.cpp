/*
 * Runs one update from settings to installation: build the feed's URL, configure the updater,
 * check, then download and install. Each step needs the one before it, and a failure stops the run
 * with a message that names the step.
 */
#include "commands/check_for_updates.hpp"

#include "http/url.hpp"
#include "service/service_client.hpp"
#include "settings/settings.hpp"
#include "shell/update/updater.hpp"

namespace lexorin::commands {

// Both parameters are taken by value, so the coroutine's frame owns them across its suspensions.
runtime::Task<shell::CommandResult> check_for_updates_with(shell::UpdaterBuilder builder,
                                                           std::string api_host) {
  // Built anew on every call: a changed base URL applies to the next check.
  std::string feed = service::service_url(api_host, "/v1/updates/latest");
  // The parsed form is dropped; parsing only rejects a malformed URL early, under its own message.
  if (auto parsed = http::parse_absolute_url(feed); !parsed)
    co_return std::unexpected("Invalid update URL: " + parsed.error());
  std::vector<std::string> endpoints{feed};
  if (auto set = builder.endpoints(std::move(endpoints)); !set)
    co_return std::unexpected("Failed to configure updater: " + set.error());
  auto updater = builder.build();
  if (!updater) co_return std::unexpected("Failed to build updater: " + updater.error());
  auto update = co_await updater->check();
  if (!update) co_return std::unexpected("Update check failed: " + update.error());
  // Two layers: the outer one holds a failed check, the inner one is empty when there is no newer
  // version.
  if (!*update) co_return shell::Json(false);
  // No progress reaches the front end.
  shell::Updater::OnChunk on_chunk = [](std::size_t, std::optional<std::size_t>) {};
  shell::Updater::OnFinish on_finish = [] {};
  auto installed =
      co_await updater->download_and_install(**update, std::move(on_chunk), std::move(on_finish));
  if (!installed) co_return std::unexpected("Failed to install update: " + installed.error());
  co_return shell::Json(true);
}

runtime::Task<shell::CommandResult> check_for_updates(commands::Call call) {
  std::string api_host = settings::load_settings(call.app).api_host;
  shell::UpdaterBuilder builder = shell::updater_builder(call.app);
  co_return co_await check_for_updates_with(std::move(builder), std::move(api_host));
}

}  // namespace lexorin::commands
