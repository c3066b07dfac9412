#include "app/setup.hpp"

#include <cstdio>

#include "app/panel.hpp"
#include "app/tray.hpp"
#include "auth/auth_state.hpp"
#include "platform/ax_api_trait.hpp"
#include "platform/platform_bridge.hpp"
#include "shell/gtk/global_shortcut.hpp"

namespace lexorin::app {

namespace {

// An accessory has no taskbar entry and no menu bar; here the panel's
// definition already carries the skip-taskbar hint, so the setter only succeeds.
std::expected<void, std::string> set_activation_policy_accessory(const shell::AppHandle&) { return {}; }

}  // namespace

std::optional<std::string> register_startup_shortcut(const settings::AppSettings& loaded,
                                                     commands::CurrentShortcut& current,
                                                     const RegisterShortcut& register_shortcut,
                                                     const SaveSettings& save) {
  if (register_shortcut(loaded.global_shortcut)) {
    current.set(loaded.global_shortcut);
    return std::nullopt;
  }
  // The saved accelerator's error is dropped without a message.
  auto fallback = register_shortcut(commands::kDefaultShortcut);
  if (!fallback)
    return "Warning: could not register " + std::string(commands::kDefaultShortcut) + ": " + fallback.error();
  current.set(commands::kDefaultShortcut);
  // Saved, so that the next start registers the default directly.
  settings::AppSettings updated = loaded;
  updated.global_shortcut = commands::kDefaultShortcut;
  save(updated);
  return std::nullopt;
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
  if (auto warning =
          register_startup_shortcut(loaded, app.state<commands::CurrentShortcut>(), register_shortcut, save))
    std::fprintf(stderr, "%s\n", warning->c_str());

  auto open_item = setup_tray(app);
  if (!open_item) return std::unexpected(open_item.error());
  app.manage(std::make_shared<commands::OpenMenuItem>(commands::OpenMenuItem{*open_item}));

  // The sign-in restore runs on its own; the setup step does not wait for it.
  app.runtime().spawn(auth::startup_silent_refresh(app));

  return {};
}

}  // namespace lexorin::app
