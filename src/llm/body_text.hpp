// An error answer's body as text, in the character set its Content-Type names.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lexorin::llm {

// UTF-8 when no charset is named or the named one is unknown; bytes that do
// not decode become U+FFFD. The text is always valid UTF-8.
std::string body_text(std::string_view body, const std::string* content_type);

// Shortens valid UTF-8 `text` to at most `max` bytes without splitting a character.
void cut_utf8(std::string& text, std::size_t max);

}  // namespace lexorin::llm
