// The few UTF-8 operations the callback parser needs.
#pragma once

#include <string>
#include <string_view>

namespace lexorin::auth::utf8 {

// Decodes `bytes`, replacing each ill-formed subsequence by U+FFFD.
std::string decode_lossy(std::string_view bytes);
bool is_valid(std::string_view bytes);
// Unicode White_Space.
bool is_white_space(char32_t c);

// Decodes one code point of valid UTF-8 at `pos` and advances it.
char32_t next(std::string_view text, std::size_t& pos);

}  // namespace lexorin::auth::utf8
