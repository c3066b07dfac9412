/*
 * Forwards both calls unchanged to the text library; the trimmed text comes back as a string that
 * owns its characters.
 */
#include "text/white_space.hpp"

#include <string>

#include "dravik/dravik.hpp"
#include "text/utf8.hpp"

namespace dravik {

std::string trim_white_space(const std::string& text) {
  return std::string(lexorin::text::trim_white_space(text));
}

std::optional<std::size_t> first_invalid_utf8(const std::string& text) {
  return lexorin::text::first_invalid_utf8(text);
}

}  // namespace dravik
