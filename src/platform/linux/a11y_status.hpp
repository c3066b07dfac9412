// The accessibility bus switch (org.a11y.Status.IsEnabled on the session bus).
#pragma once

namespace lexorin::platform::a11y_status {

// False also when the session bus or the accessibility bus launcher cannot be reached.
bool is_enabled();
// Asks for the switch to be turned on and returns without waiting for the answer.
void enable();
// Turns the switch on when it is off; answers whether it was on.
bool request_with_prompt();

}  // namespace lexorin::platform::a11y_status
