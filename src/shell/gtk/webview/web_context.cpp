#include "shell/gtk/webview/web_context.hpp"

#include "handles/owned.hpp"

namespace lexorin::shell::webview {

namespace {

// WebKit counts a web process's own memory against a limit and releases what it can spare above a
// fraction of it. With the panel's page what it counts lies between 20 and 30 MiB: with the release
// from 30 MiB on the process grew as without it over 100 openings, from 20 MiB on it stayed within
// about 1 MiB of its first opening. The checks cost the application at rest a little CPU (15 to 19
// ticks a minute with one every 10 s, against 10 without), and the openings' leftovers grow slowly:
// every 10 s is enough. The strict level (dropping what is still in use) is out of reach and no level
// ends the process.
constexpr guint kMemoryLimitMiB = 100;
constexpr double kReleaseSpareAbove = 0.2;
constexpr double kReleaseAllAbove = 0.9;
constexpr double kCheckEverySeconds = 10;

}  // namespace

handles::GObjectPtr<WebKitWebContext> make_web_context() {
  const handles::Owned<WebKitMemoryPressureSettings, webkit_memory_pressure_settings_free> memory(
      webkit_memory_pressure_settings_new());
  webkit_memory_pressure_settings_set_memory_limit(memory.get(), kMemoryLimitMiB);
  webkit_memory_pressure_settings_set_strict_threshold(memory.get(), kReleaseAllAbove);
  webkit_memory_pressure_settings_set_conservative_threshold(memory.get(), kReleaseSpareAbove);
  webkit_memory_pressure_settings_set_poll_interval(memory.get(), kCheckEverySeconds);
  // The context copies the settings.
  return handles::GObjectPtr<WebKitWebContext>(WEBKIT_WEB_CONTEXT(
      g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "memory-pressure-settings", memory.get(), nullptr)));
}

}  // namespace lexorin::shell::webview
