#include "shell/gtk/x11_keymap.hpp"

#include <X11/XKBlib.h>

#include "handles/x11.hpp"

namespace lexorin::shell {

namespace {

void free_keyboard(XkbDescPtr xkb) { XkbFreeKeyboard(xkb, 0, True); }

using OwnedDisplay = handles::Owned<Display, XCloseDisplay>;
using OwnedKeyboard = handles::Owned<XkbDescRec, free_keyboard>;

// The unshifted and the shifted level: the two a shortcut's key may sit on.
constexpr int kLevels = 2;

}  // namespace

std::optional<std::uint8_t> keycode_for_keysym(std::uint32_t keysym) {
  const OwnedDisplay display(XOpenDisplay(nullptr));
  if (!display) return std::nullopt;
  const OwnedKeyboard xkb(XkbGetMap(display.get(), XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd));
  if (!xkb) {
    // A server without the keyboard extension has one group, as the core map lists it.
    const KeyCode core = XKeysymToKeycode(display.get(), keysym);
    if (core == 0) return std::nullopt;
    return core;
  }
  // Group by group, so that the layout the user put first decides between two keys.
  for (int group = 0; group < XkbNumKbdGroups; ++group)
    for (int level = 0; level < kLevels; ++level)
      for (int key = xkb->min_key_code; key <= xkb->max_key_code; ++key) {
        const auto code = static_cast<KeyCode>(key);
        if (group >= XkbKeyNumGroups(xkb.get(), code) || level >= XkbKeyGroupWidth(xkb.get(), code, group))
          continue;
        if (XkbKeySymEntry(xkb.get(), code, level, group) == keysym) return code;
      }
  return std::nullopt;
}

}  // namespace lexorin::shell
