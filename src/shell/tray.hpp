// A tray icon with a menu (StatusNotifierItem through libayatana-appindicator).
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace lexorin::shell {

// Pixels decoded from an image file, RGBA with 8 bits per channel.
struct Image {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;

  // The error is the decoder's own description.
  static std::expected<Image, std::string> from_png(std::span<const std::uint8_t> bytes);
};

struct TrayCore;

// One plain menu item (enabled, not checkable, no accelerator). The handle
// keeps its tray installed for as long as it lives.
class TrayMenuItem {
 public:
  TrayMenuItem(std::string id, std::string text, std::shared_ptr<TrayCore> tray);
  const std::string& id() const { return id_; }
  const std::string& text() const { return text_; }

 private:
  std::string id_;
  std::string text_;
  std::shared_ptr<TrayCore> tray_;
};

struct TrayMenuEntry {
  std::string id;  // empty for a separator
  std::string text;
  static TrayMenuEntry item(std::string id, std::string text) { return {std::move(id), std::move(text)}; }
  static TrayMenuEntry separator() { return {}; }
};

struct TrayDefinition {
  std::string id;  // the indicator's id on the session bus
  // The picture's shape: its alpha makes the light and dark pixmaps for hosts that take pixels only.
  Image icon;
  // The same picture as a symbolic SVG, which StatusNotifierItem hosts colour to suit their panel, and
  // the name its files go by ("<icon_name>-symbolic", "<icon_name>-light", "<icon_name>-dark").
  std::string symbolic_svg;
  std::string icon_name;
  bool icon_as_template = false;  // the symbolic icon is what a template image is here
  std::string tooltip;
  std::vector<TrayMenuEntry> menu;
  // The id of the chosen item, on the main thread.
  std::function<void(const std::string& id)> on_menu_event;
};

// Builds the icon and its menu on the main thread (whatever the caller's
// thread) and installs it for the life of the process. Returns the handles of
// the menu's items in menu order (separators have none).
std::expected<std::vector<std::shared_ptr<TrayMenuItem>>, std::string> build_tray(TrayDefinition definition);

}  // namespace lexorin::shell
