#include "text/white_space.hpp"

#include "text/utf8.hpp"

namespace lexorin::text {

namespace {

// The length of the White_Space character at `pos`; 0 when there is none there.
std::size_t white_space_at(std::string_view text, std::size_t pos) {
  std::size_t after = pos;
  const auto c = next_code_point(text, after);
  return c && is_white_space(*c) ? after - pos : 0;
}

// The length of the White_Space character that ends `text`; 0 when there is none.
std::size_t white_space_before_end(std::string_view text) {
  // A character is at most four bytes: its start is the last byte that is no continuation.
  std::size_t start = text.size();
  while (start > 0 && text.size() - start < 4) {
    --start;
    if ((static_cast<unsigned char>(text[start]) & 0xC0) != 0x80) break;
  }
  const std::size_t length = white_space_at(text, start);
  return start + length == text.size() ? length : 0;
}

}  // namespace

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string_view trim_white_space(std::string_view text) {
  while (const std::size_t n = white_space_at(text, 0)) text.remove_prefix(n);
  while (const std::size_t n = white_space_before_end(text)) text.remove_suffix(n);
  return text;
}

std::vector<std::string_view> split_white_space(std::string_view text) {
  std::vector<std::string_view> runs;
  std::size_t pos = 0;
  std::size_t start = 0;
  while (pos < text.size()) {
    if (const std::size_t n = white_space_at(text, pos)) {
      if (pos > start) runs.push_back(text.substr(start, pos - start));
      pos += n;
      start = pos;
    } else {
      ++pos;  // inside a run, byte steps are enough: no White_Space byte continues a character
    }
  }
  if (pos > start) runs.push_back(text.substr(start));
  return runs;
}

}  // namespace lexorin::text
