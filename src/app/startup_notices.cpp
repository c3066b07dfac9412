/*
 * Builds the texts for trouble at start-up, and decides from the two recorded refusals which
 * shortcut is registered. `in_force` looks at the saved shortcut's error first and then at the
 * default's; its answer is the kind of value that the Wayland and tray-host notices take.
 * Accelerators shown in a notification go through `shortcut_label`, which splits them at '+' and
 * puts each part through `part_label`. Nothing here logs, notifies or keeps state: the caller gets
 * finished strings.
 */
#include "app/startup_notices.hpp"

#include <array>
#include <cctype>
#include <utility>

#include "settings/settings.hpp"

namespace lexorin::app {

namespace {

// Modifier names of the accelerator texts, in the words of a Linux keyboard.
constexpr std::array<std::pair<std::string_view, std::string_view>, 9> kModifierLabels{{
    {"commandorcontrol", "Ctrl"},
    {"cmdorctrl", "Ctrl"},
    {"control", "Ctrl"},
    {"ctrl", "Ctrl"},
    {"alt", "Alt"},
    {"option", "Alt"},
    {"shift", "Shift"},
    {"super", "Super"},
    {"meta", "Super"},
}};

// The cast to unsigned char matters: `std::tolower` is undefined for a negative char, which a
// non-ASCII byte may be.
std::string lower(std::string_view text) {
  std::string out(text);
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Tries the modifier names first, then the recorded key forms, then single characters. Matching
// ignores case through `key`, and letters are raised to upper case, so "KeyE" and "keye" both give
// "E".
std::string part_label(std::string_view part) {
  const std::string key = lower(part);
  for (const auto& [name, label] : kModifierLabels)
    if (key == name) return std::string(label);
  // "KeyE" and "Digit1", the forms the settings window records.
  if (part.size() == 4 && key.starts_with("key") && std::isalpha(static_cast<unsigned char>(part[3])))
    return std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(part[3]))));
  if (part.size() == 6 && key.starts_with("digit") && std::isdigit(static_cast<unsigned char>(part[5])))
    return std::string(1, part[5]);
  if (part.size() == 1)
    return std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(part[0]))));
  // Anything else keeps its spelling: "F5" has two characters and fits no form above, so it stays
  // "F5".
  return std::string(part);
}

constexpr const char* kOpenEverywhere = "The tray menu's Open Lexorin opens the panel from any application.";

}  // namespace

// No `saved_error` means the saved accelerator was accepted, so `default_error` is not looked at.
// With only `saved_error` set, the default took over.
std::optional<std::string> StartupShortcut::in_force() const {
  if (!saved_error) return saved;
  if (!default_error) return std::string(settings::kDefaultShortcut);
  return std::nullopt;
}

std::string shortcut_label(std::string_view accelerator) {
  std::string out;
  std::size_t start = 0;
  while (start <= accelerator.size()) {
    // `find` gives npos for the last part, and `min` turns that into the end of the text. In
    // "Ctrl+KeyE" (9 characters) the parts start at 0 and 5; then `start` becomes 10 and the loop
    // ends. An empty text gives an empty label.
    const std::size_t end = std::min(accelerator.find('+', start), accelerator.size());
    if (!out.empty()) out += '+';
    out += part_label(accelerator.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// Three outcomes follow from the two errors: nothing to tell, the default in force, or no shortcut
// at all.
std::optional<Notice> refused_shortcut_notice(const StartupShortcut& shortcut) {
  if (!shortcut.saved_error) return std::nullopt;
  const std::string saved = shortcut_label(shortcut.saved);
  const std::string fallback = shortcut_label(settings::kDefaultShortcut);
  if (!shortcut.default_error) {
    return Notice{
        .log_line = "[startup] the saved shortcut " + saved + " was refused (" + *shortcut.saved_error +
                    "); " + fallback + " is in force instead",
        .notification = {.summary = "Lexorin: shortcut " + saved + " refused",
                         .body = "The saved shortcut " + saved + " could not be registered (" +
                                 *shortcut.saved_error + "). " + fallback +
                                 " opens Lexorin instead; Settings can record another one."},
    };
  }
  // The default was the saved shortcut, or was refused after it.
  const std::string refused = shortcut.saved == settings::kDefaultShortcut
                                  ? fallback + " could not be registered (" + *shortcut.default_error + ")"
                                  : saved + " could not be registered (" + *shortcut.saved_error + "), nor " +
                                        fallback + " (" + *shortcut.default_error + ")";
  // Reached only with both errors set, so `default_error` can be dereferenced. The log line keeps
  // the raw accelerator, while the notification uses the label.
  return Notice{
      .log_line = "Warning: could not register " + std::string(settings::kDefaultShortcut) + ": " +
                  *shortcut.default_error,
      .notification = {.summary = "Lexorin: no shortcut is in force",
                       .body = "The shortcut " + refused + ", so no key combination opens Lexorin. " +
                               kOpenEverywhere + " Settings can record another shortcut."},
  };
}

// Takes a plain string, so the caller must already know that a shortcut is in force.
Notice wayland_notice(const std::string& in_force) {
  const std::string label = shortcut_label(in_force);
  return Notice{
      .log_line = "[startup] Wayland session: " + label +
                  " reaches Lexorin only while an X11 application has the focus; the tray menu's Open "
                  "Lexorin works in every application",
      .notification = {.summary = "Lexorin: " + label + " works only in X11 applications",
                       .body = "This is a Wayland session: " + label +
                               " reaches Lexorin only while an X11 application has the focus, not from "
                               "Wayland applications. " +
                               kOpenEverywhere},
  };
}

Notice no_tray_host_notice(const std::optional<std::string>& in_force, const std::string& settings_file) {
  // The empty label is never shown: both texts below use it only when `in_force` has a value.
  const std::string label = in_force ? shortcut_label(*in_force) : "";
  const std::string opens_log =
      in_force ? label + " still opens the panel" : "no shortcut opens the panel either";
  const std::string opens = in_force ? label + " still opens the panel."
                                     : "No shortcut is in force either, so nothing opens the panel.";
  return Notice{
      .log_line = "[startup] no tray host: no tray icon and no menu; " + opens_log +
                  "; the settings are in " + settings_file +
                  "; a tray host (StatusNotifierItem or XEmbed) brings the menu",
      .notification = {.summary = "Lexorin runs without a tray icon",
                       .body = "This desktop shows no tray icons, so Lexorin's menu (Settings, Quit) is "
                               "missing. " +
                               opens + " The settings are kept in " + settings_file +
                               ". A tray host brings the menu: a panel with a system tray, or an "
                               "AppIndicator extension."},
  };
}

}  // namespace lexorin::app
