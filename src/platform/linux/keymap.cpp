/*
 * Turns the two halves of a keystroke into X keysyms by separate, stateless lookups: the key code
 * goes through a constant table, and the flag word is tested bit by bit for the modifiers to hold
 * around that key. Neither half looks at the other, so a shifted key keeps its unshifted keysym
 * and Shift comes back as a key of its own.
 */
#include "platform/linux/keymap.hpp"

#include <X11/keysym.h>

#include <algorithm>
#include <array>
#include <utility>

namespace lexorin::platform::keymap {

namespace {

// The codes are not in ascending order (114, 71 and 10 come last), so the lookup has to be linear;
// a binary search would miss entries. Each code appears once, and the array size must grow with
// the rows.
constexpr std::array<std::pair<std::uint16_t, KeySym>, 93> kKeys = {{
    {0, XK_a},
    {1, XK_s},
    {2, XK_d},
    {3, XK_f},
    {4, XK_h},
    {5, XK_g},
    {6, XK_z},
    {7, XK_x},
    {8, XK_c},
    {9, XK_v},
    {11, XK_b},
    {12, XK_q},
    {13, XK_w},
    {14, XK_e},
    {15, XK_r},
    {16, XK_y},
    {17, XK_t},
    {18, XK_1},
    {19, XK_2},
    {20, XK_3},
    {21, XK_4},
    {22, XK_6},
    {23, XK_5},
    {24, XK_equal},
    {25, XK_9},
    {26, XK_7},
    {27, XK_minus},
    {28, XK_8},
    {29, XK_0},
    {30, XK_bracketright},
    {31, XK_o},
    {32, XK_u},
    {33, XK_bracketleft},
    {34, XK_i},
    {35, XK_p},
    {36, XK_Return},
    {37, XK_l},
    {38, XK_j},
    {39, XK_apostrophe},
    {40, XK_k},
    {41, XK_semicolon},
    {42, XK_backslash},
    {43, XK_comma},
    {44, XK_slash},
    {45, XK_n},
    {46, XK_m},
    {47, XK_period},
    {48, XK_Tab},
    {49, XK_space},
    {50, XK_grave},
    {51, XK_BackSpace},
    {53, XK_Escape},
    {65, XK_KP_Decimal},
    {67, XK_KP_Multiply},
    {69, XK_KP_Add},
    {75, XK_KP_Divide},
    {76, XK_KP_Enter},
    {78, XK_KP_Subtract},
    {81, XK_KP_Equal},
    {82, XK_KP_0},
    {83, XK_KP_1},
    {84, XK_KP_2},
    {85, XK_KP_3},
    {86, XK_KP_4},
    {87, XK_KP_5},
    {88, XK_KP_6},
    {89, XK_KP_7},
    {91, XK_KP_8},
    {92, XK_KP_9},
    {96, XK_F5},
    {97, XK_F6},
    {98, XK_F7},
    {99, XK_F3},
    {100, XK_F8},
    {101, XK_F9},
    {103, XK_F11},
    {109, XK_F10},
    {111, XK_F12},
    {115, XK_Home},
    {116, XK_Prior},
    {117, XK_Delete},
    {118, XK_F4},
    {119, XK_End},
    {120, XK_F2},
    {121, XK_Next},
    {122, XK_F1},
    {123, XK_Left},
    {124, XK_Right},
    {125, XK_Down},
    {126, XK_Up},
    {114, XK_Help},
    {71, XK_Clear},
    {10, XK_section},
}};

constexpr std::uint64_t kShift = 0x20000;
constexpr std::uint64_t kControl = 0x40000;
constexpr std::uint64_t kOption = 0x80000;
constexpr std::uint64_t kCommand = 0x100000;

}  // namespace

std::optional<KeySym> keysym_for(std::uint16_t key_code) {
  const auto it =
      std::find_if(kKeys.begin(), kKeys.end(), [&](const auto& k) { return k.first == key_code; });
  // Gaps such as 52 end here. Code 0 is a real key, XK_a, so absence needs the empty optional.
  if (it == kKeys.end()) return std::nullopt;
  return it->second;
}

std::vector<KeySym> modifiers_for(std::uint64_t reduced_flags) {
  std::vector<KeySym> keys;
  // One test for both bits keeps Control from being listed twice: 0x140000 gives a single
  // XK_Control_L, and 0x120000 gives XK_Control_L, then XK_Shift_L. Bits outside the four masks
  // are ignored, so 0 yields an empty list.
  if (reduced_flags & (kCommand | kControl)) keys.push_back(XK_Control_L);
  if (reduced_flags & kShift) keys.push_back(XK_Shift_L);
  if (reduced_flags & kOption) keys.push_back(XK_Alt_L);
  return keys;
}

}  // namespace lexorin::platform::keymap
