// How deeply a JSON text from outside may nest. Reading is iterative, but writing a value
// out again recurses once per level, so a deeper text would exhaust the stack there.
#pragma once

#include <cstddef>
#include <string_view>

namespace lexorin::shell {

inline constexpr std::size_t kMaxJsonNesting = 128;

// True when `text` opens more than kMaxJsonNesting arrays or objects inside one another
// (brackets inside strings do not count). Scans the text only; it need not be valid JSON.
bool json_nested_too_deep(std::string_view text);

}  // namespace lexorin::shell
