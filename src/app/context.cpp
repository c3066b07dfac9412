// The application's configuration, built once before the shell runs.
#include <span>
#include <stdexcept>
#include <string_view>

#include "app/run.hpp"
#include "config/app_config.hpp"
#include "text/base64.hpp"

namespace lexorin::generated {
std::span<const std::uint8_t> capability_json();
std::span<const std::uint8_t> updater_pub();
std::span<const std::uint8_t> icon_rgba_32();
}  // namespace lexorin::generated

namespace lexorin::app {

namespace {

// A malformed compiled-in value is a build fault; `run` reports it and ends the process.
[[noreturn]] void fatal(const std::string& message) {
  // Thrown on the thread that builds the context, where it is caught and its text printed before
  // `run` exits with code 101.
  throw std::runtime_error("invalid application configuration: " + message);
}

// Copies the panel's compiled-in values into a window definition, the only one the context starts
// with.
shell::WindowDefinition panel_window() {
  using P = config::PanelWindow;
  shell::WindowDefinition w;
  w.label = P::kLabel;
  w.url = P::kPage;
  w.title = P::kTitle;
  w.width = P::kWidth;
  w.height = P::kHeight;
  w.resizable = P::kResizable;
  w.transparent = P::kTransparent;
  w.visible = P::kVisible;
  w.decorations = P::kDecorations;
  w.always_on_top = P::kAlwaysOnTop;
  w.skip_taskbar = P::kSkipTaskbar;
  w.shadow = P::kShadow;
  w.card = shell::CardShape{P::kCardInset, P::kCardRadius, P::kCardHandle};
  // The panel is hidden and shown for the whole run, never destroyed.
  w.hide_on_close = true;
  return w;
}

}  // namespace

// Each failed check throws through `fatal`, so a context that is returned has passed them all.
shell::Context build_context(shell::AssetTable assets) {
  shell::Context context;
  context.package = {config::kProductName, config::kVersion, config::kIdentifier};
  context.windows.push_back(panel_window());

  const auto capability_bytes = generated::capability_json();
  auto capability = shell::Capability::from_json(
      std::string_view(reinterpret_cast<const char*>(capability_bytes.data()), capability_bytes.size()));
  if (!capability) fatal(capability.error());
  // Both labels are checked although only the panel is defined above; a capability without
  // `window:hide` for either one stops the start here.
  if (!capability->allows("main", "window:hide") || !capability->allows("settings", "window:hide"))
    fatal("the capability does not cover the windows \"main\" and \"settings\"");
  context.capability = std::move(*capability);

  context.assets = assets;
  context.updater_pubkey = text::base64_encode(generated::updater_pub());
  // In padded Base64, 152 characters are 38 groups of four, so a key file of 112 to 114 bytes
  // passes, while 111 bytes give 148 characters and are refused.
  if (context.updater_pubkey.size() != 152)
    fatal("the updater public key is not a standard minisign key file");
  const auto icon = generated::icon_rgba_32();
  // Four bytes for each pixel make 32 * 32 * 4 = 4096 bytes; any other length is refused.
  if (icon.size() != 32 * 32 * 4) fatal("the default window icon is not 32 by 32 RGBA");
  context.default_window_icon.assign(icon.begin(), icon.end());
  return context;
}

}  // namespace lexorin::app
