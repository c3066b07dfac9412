// Unicode case mapping, from the desktop's text library.
#pragma once

#include <string>
#include <string_view>

namespace lexorin::platform {

// Full Unicode lower-casing, the same under every locale. Each ill-formed part of
// `text` becomes U+FFFD first.
std::string lower_case(std::string_view text);

}  // namespace lexorin::platform
