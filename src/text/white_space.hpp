// Unicode White_Space, the one table for every layer.
#pragma once

#include <string_view>
#include <vector>

namespace lexorin::text {

bool is_white_space(char32_t c);

// `text` without the White_Space at its ends. A sequence that is not UTF-8 counts as text,
// never as white space, so a trim stops at it.
std::string_view trim_white_space(std::string_view text);

// The runs of `text` between White_Space; an ill-formed sequence belongs to a run.
std::vector<std::string_view> split_white_space(std::string_view text);

}  // namespace lexorin::text
