#include "app/setup.hpp"

#include <cstdio>

#include "app/panel.hpp"
#include "app/tray.hpp"
#include "auth/auth_state.hpp"
#include "platform/ax_api_trait.hpp"
#include "platform/platform_bridge.hpp"
#include "runtime/runtime.hpp"
#include "shell/app_handle.hpp"
#include "shell/desktop_session.hpp"
#include "shell/global_shortcut.hpp"
#include "shell/plugins.hpp"

namespace lexorin::app {

namespace {

// Once per start, to the log and to the desktop, so that a user who sees nothing happen learns why.
void tell_user(const Notice& notice) {
  std::fprintf(stderr, "%s\n", notice.log_line.c_str());
  shell::send_desktop_notification(notice.notification);
}

std::string settings_file(const shell::AppHandle& app) {
  auto* stores = app.plugin<shell::StorePlugin>();
  if (stores == nullptr) return settings::kSettingsFile;
  return (stores->stores().directory() / settings::kSettingsFile).string();
}

// An accessory has no taskbar entry and no menu bar; here the panel's
// definition already carries the skip-taskbar hint, so the setter only succeeds.
std::expected<void, std::string> set_activation_policy_accessory(const shell::AppHandle&) { return {}; }

}  // namespace

StartupShortcut register_startup_shortcut(const settings::AppSettings& loaded,
                                          commands::CurrentShortcut& current,
                                          const RegisterShortcut& register_shortcut,
                                          const SaveSettings& save) {
  StartupShortcut outcome{.saved = loaded.global_shortcut};
  auto registered = register_shortcut(loaded.global_shortcut);
  if (registered) {
    current.set(loaded.global_shortcut);
    return outcome;
  }
  outcome.saved_error = registered.error();
  auto fallback = register_shortcut(commands::kDefaultShortcut);
  if (!fallback) {
    outcome.default_error = fallback.error();
    return outcome;
  }
  current.set(commands::kDefaultShortcut);
  // Saved, so that the next start registers the default directly.
  settings::AppSettings updated = loaded;
  updated.global_shortcut = commands::kDefaultShortcut;
  save(updated);
  return outcome;
}

std::expected<void, std::string> setup_app(const shell::AppHandle& app) {
  (void)set_activation_policy_accessory(app);

  if (!platform::make_bridge()->has_accessibility_permission())
    (void)platform::ax_api_trait::SystemAccessibilityApi::request_permission_with_prompt();

  if (auto window = app.window(kPanelLabel)) {
    (void)window->hide();
    // Its first opening then costs what later ones do.
    (void)window->warm_up();
  }

  const settings::AppSettings loaded = settings::load_settings(app);
  auto* shortcuts = app.plugin<shell::GlobalShortcutPlugin>();
  const RegisterShortcut register_shortcut = [shortcuts](const std::string& accelerator) {
    if (!shortcuts)
      return std::expected<void, std::string>(std::unexpected(std::string("no shortcut plugin")));
    return shortcuts->register_shortcut(accelerator);
  };
  const SaveSettings save = [&app](const settings::AppSettings& s) { (void)settings::save_settings(app, s); };
  const StartupShortcut shortcut =
      register_startup_shortcut(loaded, app.state<commands::CurrentShortcut>(), register_shortcut, save);
  if (auto refused = refused_shortcut_notice(shortcut)) tell_user(*refused);
  // A key grab on X hears no Wayland application.
  if (shell::wayland_session() && shortcut.in_force()) tell_user(wayland_notice(*shortcut.in_force()));

  auto open_item = setup_tray(app);
  if (!open_item) return std::unexpected(open_item.error());
  app.manage(std::make_shared<commands::OpenMenuItem>(commands::OpenMenuItem{*open_item}));
  // Without a tray host there is no icon and no menu, and nothing at all shows that Lexorin runs.
  shell::when_no_tray_host_after(kTrayHostGrace, [in_force = shortcut.in_force(), file = settings_file(app)] {
    tell_user(no_tray_host_notice(in_force, file));
  });

  // The sign-in restore runs on its own; the setup step does not wait for it.
  app.runtime().spawn(auth::startup_silent_refresh(app));

  return {};
}

}  // namespace lexorin::app
