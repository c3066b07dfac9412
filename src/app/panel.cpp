#include "app/panel.hpp"

#include <algorithm>
#include <limits>
#include <thread>

#include "app/threads.hpp"
#include "commands/selection_context_json.hpp"
#include "commands/states.hpp"
#include "platform/platform_bridge.hpp"
#include "shell/app_handle.hpp"
#include "shell/main_thread.hpp"

namespace lexorin::app {

namespace {

std::int32_t as_signed(std::uint32_t v) { return static_cast<std::int32_t>(v); }

// Offsets are computed wide and saturated, so a monitor far out in the desktop cannot overflow.
std::int32_t saturate(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

void place(const shell::Window& window) {
  // Both queries are made; the current monitor's answer wins whenever that query succeeds.
  auto current = window.current_monitor();
  auto primary = window.primary_monitor();
  std::optional<shell::Monitor> monitor;
  if (current)
    monitor = *current;
  else if (primary)
    monitor = *primary;
  if (!monitor) {
    (void)window.center();
    return;
  }
  auto size = window.outer_size();
  if (!size) {
    (void)window.center();
    return;
  }
  if (auto position = panel_position(*monitor, *size))
    (void)window.set_position(*position);
  else
    (void)window.center();
}

}  // namespace

std::optional<shell::PhysicalPosition> panel_position(const shell::Monitor& monitor,
                                                      shell::PhysicalSize window) {
  const std::int32_t mw = as_signed(monitor.size.width), mh = as_signed(monitor.size.height);
  const std::int32_t ww = as_signed(window.width), wh = as_signed(window.height);
  if (mw <= 0 || mh <= 0 || ww <= 0 || wh <= 0) return std::nullopt;
  // Signed halves that truncate toward zero: a window wider than its monitor starts left of it.
  const std::int64_t x = std::int64_t{monitor.position.x} + (std::int64_t{mw} - ww) / 2;
  const std::int64_t y = std::int64_t{monitor.position.y} + (std::int64_t{mh} - wh) / 2;
  return shell::PhysicalPosition{saturate(x), saturate(y)};
}

nlohmann::ordered_json to_json(const ShortcutTriggeredPayload& payload) {
  nlohmann::ordered_json j;
  j["error"] = payload.error ? nlohmann::ordered_json(*payload.error) : nlohmann::ordered_json(nullptr);
  if (payload.from_tray) j["from_tray"] = true;
  return j;
}

void show_panel(const shell::AppHandle& app, std::optional<commands::SelectionContext> context,
                Opening origin) {
  auto window = app.window(kPanelLabel);
  if (!window) return;
  if (auto visible = window->is_visible(); visible && *visible) return;

  // The panel is still hidden, so the frontmost application is the one the user works in.
  if (auto source = platform::make_bridge()->get_active_app()) {
    auto& previous = app.state<commands::PreviousAppBundleId>();
    previous.set(source->bundle_id);
    previous.window.set(source->window);
    if (context) context->source_app = std::move(source->bundle_id);
  }

  place(*window);

  auto& shield = app.state<commands::SuppressBlur>();
  shield.focus_lost.store(false);
  shield.value.store(true);
  app.state<commands::PendingHotkeyContext>().set(context);
  (void)window->show();
  (void)window->set_focus();

  if (context)
    app.emit("shortcut-triggered-with-text", commands::selection_context_to_json(*context));
  else
    app.emit("shortcut-triggered",
             to_json(ShortcutTriggeredPayload{"unable-to-select-text", origin == Opening::kTray}));

  spawn_thread([app] { release_suppress_blur(app); });
}

void release_suppress_blur(const shell::AppHandle& app) {
  std::this_thread::sleep_for(kSuppressBlurFor);
  auto& shield = app.state<commands::SuppressBlur>();
  shield.value.store(false);
  // A focus loss that the shield kept off is handled now, unless the panel has the focus again: a panel
  // left on screen without the focus would ignore the shortcut until someone clicked it.
  if (!shield.focus_lost.exchange(false)) return;
  // Looked at and handled in one go on the main thread, where the focus changes.
  shell::run_on_main_thread([app] {
    auto window = app.window(kPanelLabel);
    if (!window) return;
    if (auto focused = window->is_focused(); focused && *focused) return;
    // To the page as well: it keeps its content while the window stays on screen.
    window->report_focus_loss();
  });
}

}  // namespace lexorin::app
