#pragma once

namespace lexorin {
// Moves the pointer to root coordinates; false without a display.
bool move_pointer(int x, int y);
}  // namespace lexorin
