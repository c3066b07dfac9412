// The keyboard's active layout group, switched as a person switching layouts does (Xlib's headers
// stay out of the tests that use it: their macros clash with GoogleTest's names).
#pragma once

namespace lexorin::road {

// `group` counts from 0 (the first layout of `setxkbmap -layout`); true once the server reports it
// active.
bool activate_keyboard_group(unsigned group);

}  // namespace lexorin::road
