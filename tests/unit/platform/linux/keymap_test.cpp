/*
 * Maps key codes and modifier flags to X11 keysyms, and checks two rules of the fake bridge
 * alongside. An unmapped code gives no keysym, and flags without a modifier key give an empty
 * list.
 */
#include "platform/linux/keymap.hpp"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <set>

#include "platform/fake/fake_bridge.hpp"

namespace lexorin::platform {
namespace {

TEST(Keymap, KeysAndModifiers) {
  EXPECT_EQ(keymap::keysym_for(9), XK_v);
  EXPECT_EQ(keymap::keysym_for(8), XK_c);
  EXPECT_EQ(keymap::keysym_for(0), XK_a);
  EXPECT_EQ(keymap::keysym_for(36), XK_Return);
  EXPECT_FALSE(keymap::keysym_for(0xFFFF));
  EXPECT_EQ(keymap::modifiers_for(0x100000), std::vector<keymap::KeySym>{XK_Control_L});
  // Adding 0x40000 to 0x100000 still gives a single Control, so the key is not listed twice.
  EXPECT_EQ(keymap::modifiers_for(0x100000 | 0x40000), std::vector<keymap::KeySym>{XK_Control_L});
  EXPECT_EQ(keymap::modifiers_for(0x20000 | 0x80000), (std::vector<keymap::KeySym>{XK_Shift_L, XK_Alt_L}));
  EXPECT_TRUE(keymap::modifiers_for(0).empty());
  EXPECT_TRUE(keymap::modifiers_for(0x10000 | 0x200000 | 0x400000 | 0x800000 | 0x100).empty());
}

TEST(Keymap, EveryCodeMapsToOneKey) {
  std::set<keymap::KeySym> seen;
  int mapped = 0;
  for (int code = 0; code < 128; ++code)
    if (auto sym = keymap::keysym_for(static_cast<std::uint16_t>(code))) {
      ++mapped;
      // insert reports false when the keysym is already there, so two codes that share a key fail
      // at the second one.
      EXPECT_TRUE(seen.insert(*sym).second) << code;
    }
  EXPECT_EQ(mapped, static_cast<int>(seen.size()));
}

TEST(FakeBridge, KeyEventsAndClipboardRules) {
  fake::FakeBridge bridge;
  ASSERT_TRUE(bridge.send_key_event(9, 0x100001));
  using K = fake::FakeBridge::KeyEvent;
  // The flags 0x100001 are recorded as 0x100000, without the lowest bit. One call records three
  // events, the first with true and two with false.
  EXPECT_EQ(bridge.keys, (std::vector<K>{{9, 0x100000, true}, {9, 0x100000, false}, {9, 0x100000, false}}));
  bridge.clipboard = "kept";
  // The explicit length keeps the zero byte in the text. The write is refused because of it, and
  // the old clipboard must survive.
  const auto nul = bridge.write_to_clipboard(std::string("a\0b", 3));
  ASSERT_FALSE(nul);
  EXPECT_EQ(nul.error().display(), "Unknown error: Failed to create CString from text");
  EXPECT_EQ(bridge.clipboard, "kept");
}

}  // namespace
}  // namespace lexorin::platform
