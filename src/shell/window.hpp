// A window of the application, found by label. Every operation may be called
// from any thread: it runs on the main thread, in call order, and its answer
// comes back to the caller.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/invoke.hpp"

namespace lexorin::shell {

struct PhysicalPosition {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const PhysicalPosition&) const = default;
};
struct PhysicalSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const PhysicalSize&) const = default;
};
struct LogicalPosition {
  double x = 0;
  double y = 0;
};
struct LogicalSize {
  double width = 0;
  double height = 0;
};

struct Monitor {
  std::string name;
  PhysicalPosition position;  // top-left corner in physical pixels
  PhysicalSize size;          // physical pixels
  double scale_factor = 1.0;
};

template <class T>
using WindowResult = std::expected<T, std::string>;

class WindowHost;  // the shell's implementation side

class Window {
 public:
  Window(std::shared_ptr<WindowHost> host, std::string label);

  const std::string& label() const { return label_; }
  const std::shared_ptr<WindowHost>& host() const { return host_; }

  WindowResult<void> show() const;
  WindowResult<void> hide() const;
  // Raises and focuses the window with a fresh server time.
  WindowResult<void> set_focus() const;
  // Before a hidden window's first showing: draws its page once off screen, without the focus, and
  // hides it again (once the page has loaded). It counts as hidden all along; a show ends it.
  WindowResult<void> warm_up() const;
  WindowResult<void> center() const;
  WindowResult<void> set_position(PhysicalPosition p) const;
  WindowResult<void> set_position(LogicalPosition p) const;
  WindowResult<void> set_size(PhysicalSize s) const;
  WindowResult<void> set_size(LogicalSize s) const;
  WindowResult<void> close() const;

  WindowResult<bool> is_visible() const;
  WindowResult<bool> is_focused() const;
  WindowResult<PhysicalPosition> outer_position() const;
  WindowResult<PhysicalSize> outer_size() const;
  WindowResult<double> scale_factor() const;
  // Where the pointer is now on the screen, in physical pixels: read from the X server at the call,
  // never from events that may predate a move of this window.
  WindowResult<PhysicalPosition> cursor_position() const;
  WindowResult<std::optional<Monitor>> current_monitor() const;
  WindowResult<std::optional<Monitor>> primary_monitor() const;
  WindowResult<std::vector<Monitor>> available_monitors() const;

  // Sends an event to this window's page only.
  void emit(const std::string& event, const Json& payload) const;
  // Delivers a loss of this window's focus now, to its page and to the window-event listeners, as
  // when the window loses the focus: for a loss that was held back when it happened.
  void report_focus_loss() const;

 private:
  std::shared_ptr<WindowHost> host_;
  std::string label_;
};

// Where a transparent window's page draws its one rounded card, in logical pixels: the card's
// distance from every window edge, its corner radius, and the side of the square handles the page
// centres on its corners. The card and the handles take the pointer; the rest of the window lets it
// through to what lies behind.
struct CardShape {
  double inset = 0;
  double radius = 0;
  double handle = 0;
};

// What a new window is made from.
struct WindowDefinition {
  std::string label;
  std::string url;  // path of the embedded page, such as "index.html" or "/"
  std::string title;
  double width = 800;
  double height = 600;
  bool resizable = true;
  bool transparent = false;
  bool visible = true;
  bool decorations = true;
  bool always_on_top = false;
  bool skip_taskbar = false;
  // Whether compositing managers may draw their own shadow around the window. When not, the window
  // tells them so, and a card window's clear margin is declared the page's own shadow.
  bool shadow = true;
  bool focused = true;
  // A close request hides the window instead: it lives until the application ends.
  bool hide_on_close = false;
  // Without a compositing manager a transparent window's clear areas show black: a window with a
  // card is then cut to the card and shown only once its page has painted.
  std::optional<CardShape> card;
};

enum class WindowEventKind {
  Focused,
  Blurred,
  Moved,
  Resized,
  CloseRequested,
  Destroyed,
  ScaleFactorChanged
};

struct WindowEvent {
  std::string label;
  WindowEventKind kind;
};

}  // namespace lexorin::shell
