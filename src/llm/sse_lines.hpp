// The reading side of an action stream: UTF-8 decoding continued across the
// body's pieces, the split into lines, and the "data: " lines' content.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "text/utf8.hpp"

namespace lexorin::llm {

// The string at choices[0].delta.content of one data line's JSON, when it is
// a non-empty string.
std::optional<std::string> content_of(std::string_view data);

// The longest unfinished line the splitter keeps; a service that sends more
// without a line break ends the stream instead of filling the memory.
inline constexpr std::size_t kMaxLineBytes = 4 * 1024 * 1024;

// Splits the decoded body into lines; the buffer holds only the unfinished
// last line between two pieces.
class SseLineSplitter {
 public:
  enum class Step { kGoOn, kDone, kLineTooLong };

  explicit SseLineSplitter(std::size_t max_line = kMaxLineBytes) : max_line_(max_line) {}
  using OnToken = std::function<void(std::string&&)>;

  // Hands each token of the piece's complete lines to `on_token` in order.
  // kDone after "data: [DONE]"; the rest is then not looked at. kLineTooLong
  // when the unfinished last line has grown past `max_line`: the splitter is
  // then done with this body.
  Step feed(std::string_view piece, const OnToken& on_token);

  std::size_t buffered() const { return buffer_.size(); }

 private:
  std::size_t max_line_;
  text::Utf8Decoder decoder_;
  std::string buffer_;
};

}  // namespace lexorin::llm
