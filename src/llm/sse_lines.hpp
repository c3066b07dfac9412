// The reading side of an action stream: UTF-8 decoding continued across the
// body's pieces, the split into lines, and the "data: " lines' content.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace lexorin::llm {

// Decodes UTF-8 piece by piece: a character split between pieces is completed
// by the next piece; bytes that are not UTF-8 become U+FFFD.
class Utf8Decoder {
 public:
  std::string decode(std::string_view piece);
  // The end of the input: an unfinished character becomes U+FFFD.
  std::string finish();

 private:
  std::string pending_;  // the started character's bytes
  int needed_ = 0;
  unsigned char lower_ = 0x80;
  unsigned char upper_ = 0xBF;
};

// Removes Unicode White_Space at both ends.
std::string_view trim_white_space(std::string_view text);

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
  Utf8Decoder decoder_;
  std::string buffer_;
};

}  // namespace lexorin::llm
