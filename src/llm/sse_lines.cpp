/*
 * Turns the pieces of a response body into tokens. Each feed adds decoded text to a buffer kept
 * between calls, cuts off the complete lines and passes the data lines to content_of. A line
 * without usable content is skipped and the stream goes on.
 */
#include "llm/sse_lines.hpp"

#include <nlohmann/json.hpp>

#include "service/json_body.hpp"
#include "text/white_space.hpp"

namespace lexorin::llm {

namespace {

constexpr std::string_view kDataPrefix = "data: ";
constexpr std::string_view kDone = "[DONE]";

}  // namespace

std::optional<std::string> content_of(std::string_view data) {
  if (service::json_body_refusal(data)) return std::nullopt;
  const auto value = nlohmann::json::parse(data, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded() || !value.is_object()) return std::nullopt;
  const auto choices = value.find("choices");
  // Emptiness is checked first because indexing a const array past its end is undefined.
  if (choices == value.end() || !choices->is_array() || choices->empty()) return std::nullopt;
  const auto& first = (*choices)[0];
  if (!first.is_object()) return std::nullopt;
  const auto delta = first.find("delta");
  if (delta == first.end() || !delta->is_object()) return std::nullopt;
  const auto content = delta->find("content");
  if (content == delta->end() || !content->is_string()) return std::nullopt;
  auto text = content->get<std::string>();
  if (text.empty()) return std::nullopt;
  return text;
}

SseLineSplitter::Step SseLineSplitter::feed(std::string_view piece, const OnToken& on_token) {
  // Only the unfinished line before this piece can hold no "\n": search the new text only.
  std::size_t search_from = buffer_.size();
  buffer_.append(decoder_.decode(piece));
  std::size_t line_start = 0;
  // The step also runs after a continue, so the next search starts behind the line just taken.
  for (std::size_t nl; (nl = buffer_.find('\n', search_from)) != std::string::npos;
       search_from = line_start) {
    const std::string_view line =
        text::trim_white_space(std::string_view(buffer_).substr(line_start, nl - line_start));
    line_start = nl + 1;
    // Trimming came first, so a bare "data: " has shrunk to "data:" and is skipped here.
    if (!line.starts_with(kDataPrefix)) continue;
    const std::string_view data = line.substr(kDataPrefix.size());
    if (data == kDone) {
      buffer_.clear();
      return Step::kDone;
    }
    if (auto token = content_of(data)) on_token(std::move(*token));
  }
  // With "data: x\nda" line_start is 8, so "da" stays and the next search starts at 2.
  buffer_.erase(0, line_start);
  // Measured after complete lines are gone, so a long line whose break has arrived is not refused.
  if (buffer_.size() > max_line_) {
    buffer_.clear();
    buffer_.shrink_to_fit();
    return Step::kLineTooLong;
  }
  return Step::kGoOn;
}

}  // namespace lexorin::llm
