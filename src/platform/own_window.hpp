// Whether the keyboard focus is in one of this process's own windows.
#pragma once

namespace lexorin::platform {

// True when the active window belongs to this process; false when it belongs to another, or when
// there is none or it cannot be told.
bool own_window_is_active();

}  // namespace lexorin::platform
