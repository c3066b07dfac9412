// Owned X11 handles: Xlib's allocations and xcb's connection and replies.
#pragma once

#include <X11/Xlib.h>
#include <stdlib.h>
#include <xcb/xcb.h>

#include "handles/owned.hpp"

namespace lexorin::handles {

// What Xlib hands out for the caller to XFree (property data, class hint strings).
template <class T>
using XPtr = Owned<T, XFree>;
// xcb's replies, events and errors are malloc'd.
template <class T>
using XcbPtr = Owned<T, ::free>;
using XcbConnection = Owned<xcb_connection_t, xcb_disconnect>;
using XDisplay = Owned<Display, XCloseDisplay>;

}  // namespace lexorin::handles
