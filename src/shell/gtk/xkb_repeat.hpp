// Auto-repeat without made-up releases for one X connection (XKB's "detectable auto-repeat"): a
// held key then sends repeated presses and one release when it really comes up.
#pragma once

#include <xcb/xcb.h>

namespace lexorin::shell {

// True when the server agreed; false without XKB, where every repeat still comes as a release
// followed by a press of the same time stamp.
bool use_detectable_repeat(xcb_connection_t* conn);

}  // namespace lexorin::shell
