/*
 * Turns an accelerator text into X modifier bits and one keysym. The text is cut at each "+" and
 * the pieces are trimmed; those before the last must be modifiers, and the last must be a key.
 * Pieces are lowered before they are looked up, while error messages quote them as they were
 * written. The first problem found ends the parse, so no partial result gets out.
 */
#include "shell/accelerator.hpp"

#include <X11/XF86keysym.h>
#include <X11/keysym.h>

#include <algorithm>
#include <optional>
#include <span>
#include <vector>

namespace lexorin::shell {

namespace {

// A row of either table; `value` is a modifier bit in one and a keysym in the other. `lookup`
// compares exactly against lowered text, so a name with a capital letter here would never match.
struct Name {
  std::string_view name;
  std::uint32_t value;
};

// On this platform Command is the Super key; "CommandOrControl" means Control.
constexpr Name kModifiers[] = {
    {"commandorcontrol", kControl},
    {"cmdorctrl", kControl},
    {"commandorctrl", kControl},
    {"cmdorcontrol", kControl},
    {"control", kControl},
    {"ctrl", kControl},
    {"command", kSuper},
    {"cmd", kSuper},
    {"super", kSuper},
    {"meta", kSuper},
    {"alt", kAlt},
    {"option", kAlt},
    {"shift", kShift},
};

// Named keys: the key codes the settings window records and their common short forms.
constexpr Name kKeys[] = {
    {"space", XK_space},
    {"enter", XK_Return},
    {"return", XK_Return},
    {"tab", XK_Tab},
    {"backspace", XK_BackSpace},
    {"escape", XK_Escape},
    {"esc", XK_Escape},
    {"delete", XK_Delete},
    {"del", XK_Delete},
    {"insert", XK_Insert},
    {"home", XK_Home},
    {"end", XK_End},
    {"pageup", XK_Page_Up},
    {"pagedown", XK_Page_Down},
    {"up", XK_Up},
    {"down", XK_Down},
    {"left", XK_Left},
    {"right", XK_Right},
    {"arrowup", XK_Up},
    {"arrowdown", XK_Down},
    {"arrowleft", XK_Left},
    {"arrowright", XK_Right},
    {"comma", XK_comma},
    {"period", XK_period},
    {"slash", XK_slash},
    {"semicolon", XK_semicolon},
    {"quote", XK_apostrophe},
    {"bracketleft", XK_bracketleft},
    {"bracketright", XK_bracketright},
    {"backslash", XK_backslash},
    {"backquote", XK_grave},
    {"minus", XK_minus},
    {"equal", XK_equal},
    {"plus", XK_plus},
    {"intlbackslash", XK_less},
    {",", XK_comma},
    {".", XK_period},
    {"/", XK_slash},
    {";", XK_semicolon},
    {"'", XK_apostrophe},
    {"[", XK_bracketleft},
    {"]", XK_bracketright},
    {"\\", XK_backslash},
    {"`", XK_grave},
    {"-", XK_minus},
    {"=", XK_equal},
    {"numpadadd", XK_KP_Add},
    {"numpadsubtract", XK_KP_Subtract},
    {"numpadmultiply", XK_KP_Multiply},
    {"numpaddivide", XK_KP_Divide},
    {"numpaddecimal", XK_KP_Decimal},
    {"numpadenter", XK_KP_Enter},
    {"numpadequal", XK_KP_Equal},
    {"printscreen", XK_Print},
    {"scrolllock", XK_Scroll_Lock},
    {"pause", XK_Pause},
    {"contextmenu", XK_Menu},
    {"audiovolumeup", XF86XK_AudioRaiseVolume},
    {"audiovolumedown", XF86XK_AudioLowerVolume},
    {"audiovolumemute", XF86XK_AudioMute},
    {"mediaplaypause", XF86XK_AudioPlay},
    {"mediastop", XF86XK_AudioStop},
    {"mediatracknext", XF86XK_AudioNext},
    {"mediatrackprevious", XF86XK_AudioPrev},
};

// Changes ASCII letters only, whatever the locale; the bytes of other UTF-8 characters stay as
// they are.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Returns a view into the caller's text, so it is valid only as long as that text is.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::optional<std::uint32_t> lookup(std::span<const Name> table, std::string_view lowered) {
  for (const auto& entry : table)
    if (entry.name == lowered) return entry.value;
  return std::nullopt;
}

// A decimal number from 1 to 24 with no leading zero.
std::optional<int> function_number(std::string_view digits) {
  // With two digits at most, `n` stays below 100 and cannot overflow. "0" and "05" are refused
  // here, "25" only by the range test below.
  if (digits.empty() || digits.size() > 2 || digits.front() == '0') return std::nullopt;
  int n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n < 1 || n > 24) return std::nullopt;
  return n;
}

// Takes lowered text and tries the computed forms before the table. A prefix that matches without
// a fitting rest is no error: "numpadadd" fails the one-digit test and is then found in the table.
// A lone "f" is already taken as the letter by the first step.
std::optional<std::uint32_t> key_of(std::string_view lowered) {
  auto single = [](std::string_view s) -> std::optional<std::uint32_t> {
    if (s.size() != 1) return std::nullopt;
    const char c = s.front();
    // Keysyms of letters and digits run in sequence, so 'e' gives XK_a + 4, which is XK_e.
    if (c >= 'a' && c <= 'z') return XK_a + static_cast<std::uint32_t>(c - 'a');
    if (c >= '0' && c <= '9') return XK_0 + static_cast<std::uint32_t>(c - '0');
    return std::nullopt;
  };
  if (auto k = single(lowered)) return k;
  if (lowered.starts_with("key")) {
    auto rest = lowered.substr(3);
    // The range is tested before `single` is called, since `single` takes letters and digits alike
    // and would let "key5" through as the digit 5.
    if (rest.size() == 1 && rest.front() >= 'a' && rest.front() <= 'z') return single(rest);
  }
  if (lowered.starts_with("digit")) {
    auto rest = lowered.substr(5);
    if (rest.size() == 1 && rest.front() >= '0' && rest.front() <= '9') return single(rest);
  }
  if (lowered.starts_with("numpad")) {
    auto rest = lowered.substr(6);
    // Keypad digits have keysyms of their own: "numpad7" gives XK_KP_7, not the XK_7 of "7" and
    // "digit7".
    if (rest.size() == 1 && rest.front() >= '0' && rest.front() <= '9')
      return XK_KP_0 + static_cast<std::uint32_t>(rest.front() - '0');
  }
  if (lowered.size() >= 2 && lowered.front() == 'f') {
    // "f12" gives XK_F1 + 11, which is XK_F12.
    if (auto n = function_number(lowered.substr(1))) return XK_F1 + static_cast<std::uint32_t>(*n - 1);
  }
  return lookup(kKeys, lowered);
}

std::unexpected<std::string> invalid(std::string_view text, const std::string& reason) {
  return std::unexpected("Invalid accelerator '" + std::string(text) + "': " + reason);
}

}  // namespace

// "CommandOrControl+Shift+E" gives modifiers 4 | 1 = 5 and the keysym XK_e.
std::expected<Accelerator, std::string> parse_accelerator(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const auto plus = text.find('+', start);
    // The piece is stored before the loop can end, so `parts` holds at least one element and
    // `parts.back()` below is valid. After a trailing "+", `start` equals the text's length, which
    // `substr` allows, and the piece is empty.
    parts.push_back(trim(text.substr(start, plus == std::string_view::npos ? plus : plus - start)));
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  // Blank text gets its own message; "Ctrl+" and "Ctrl++" fail the next test. Because "+"
  // separates the pieces, the plus key has to be written as "plus".
  if (parts.size() == 1 && parts.front().empty()) return invalid(text, "it is empty");
  if (std::ranges::any_of(parts, [](std::string_view p) { return p.empty(); }))
    return invalid(text, "it has an empty part");

  Accelerator result;
  // Stops before the last piece. A text of one piece skips the loop, so "F5" is accepted with no
  // modifiers.
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    const auto modifier = lookup(kModifiers, lower(parts[i]));
    if (!modifier) {
      // Looked up only to choose the message: "E+Shift" is told about the order, "Foo+E" about an
      // unknown modifier.
      if (key_of(lower(parts[i])))
        return invalid(text, "'" + std::string(parts[i]) + "' is a key; the key must come last");
      return invalid(text, "unknown modifier '" + std::string(parts[i]) + "'");
    }
    // Repeated modifiers do no harm, as the bit is merely set again: "Ctrl+Control+A" equals
    // "Ctrl+A".
    result.modifiers |= static_cast<std::uint16_t>(*modifier);
  }
  const std::string last = lower(parts.back());
  const auto key = key_of(last);
  if (!key) {
    // Separates "Ctrl+Shift", which lacks a key, from a misspelt key name.
    if (lookup(kModifiers, last)) return invalid(text, "it has no key");
    return invalid(text, "unknown key '" + std::string(parts.back()) + "'");
  }
  result.keysym = *key;
  return result;
}

}  // namespace lexorin::shell
