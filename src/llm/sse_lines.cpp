#include "llm/sse_lines.hpp"

#include <nlohmann/json.hpp>

#include "service/json_body.hpp"

namespace lexorin::llm {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
constexpr std::string_view kDataPrefix = "data: ";
constexpr std::string_view kDone = "[DONE]";

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// The text is valid UTF-8 (it comes out of the decoder).
char32_t code_point_at(std::string_view s, std::size_t i, std::size_t len) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
  switch (len) {
    case 1:
      return b(0);
    case 2:
      return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    case 3:
      return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    default:
      return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
  }
}

std::size_t sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return 4;
}

}  // namespace

std::string Utf8Decoder::decode(std::string_view piece) {
  std::string out;
  out.reserve(piece.size() + pending_.size());
  std::size_t i = 0;
  while (i < piece.size()) {
    const auto byte = static_cast<unsigned char>(piece[i]);
    if (needed_ == 0) {
      ++i;
      if (byte <= 0x7F) {
        out.push_back(static_cast<char>(byte));
      } else if (byte >= 0xC2 && byte <= 0xDF) {
        needed_ = 1;
        pending_.assign(1, static_cast<char>(byte));
      } else if (byte >= 0xE0 && byte <= 0xEF) {
        if (byte == 0xE0) lower_ = 0xA0;
        if (byte == 0xED) upper_ = 0x9F;
        needed_ = 2;
        pending_.assign(1, static_cast<char>(byte));
      } else if (byte >= 0xF0 && byte <= 0xF4) {
        if (byte == 0xF0) lower_ = 0x90;
        if (byte == 0xF4) upper_ = 0x8F;
        needed_ = 3;
        pending_.assign(1, static_cast<char>(byte));
      } else {
        out.append(kReplacement);
      }
      continue;
    }
    if (byte < lower_ || byte > upper_) {
      // The started character is broken; this byte starts afresh.
      needed_ = 0;
      lower_ = 0x80;
      upper_ = 0xBF;
      pending_.clear();
      out.append(kReplacement);
      continue;
    }
    ++i;
    lower_ = 0x80;
    upper_ = 0xBF;
    pending_.push_back(static_cast<char>(byte));
    if (--needed_ == 0) {
      out.append(pending_);
      pending_.clear();
    }
  }
  return out;
}

std::string Utf8Decoder::finish() {
  if (needed_ == 0) return {};
  needed_ = 0;
  lower_ = 0x80;
  upper_ = 0xBF;
  pending_.clear();
  return std::string(kReplacement);
}

std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const std::size_t len = sequence_length(static_cast<unsigned char>(text[begin]));
    if (begin + len > text.size() || !is_white_space(code_point_at(text, begin, len))) break;
    begin += len;
  }
  std::size_t end = text.size();
  while (end > begin) {
    std::size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    if (!is_white_space(code_point_at(text, start, end - start))) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

std::optional<std::string> content_of(std::string_view data) {
  if (service::json_body_refusal(data)) return std::nullopt;
  const auto value = nlohmann::json::parse(data, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded() || !value.is_object()) return std::nullopt;
  const auto choices = value.find("choices");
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
  for (std::size_t nl; (nl = buffer_.find('\n', search_from)) != std::string::npos;
       search_from = line_start) {
    const std::string_view line =
        trim_white_space(std::string_view(buffer_).substr(line_start, nl - line_start));
    line_start = nl + 1;
    if (!line.starts_with(kDataPrefix)) continue;
    const std::string_view data = line.substr(kDataPrefix.size());
    if (data == kDone) {
      buffer_.clear();
      return Step::kDone;
    }
    if (auto token = content_of(data)) on_token(std::move(*token));
  }
  buffer_.erase(0, line_start);
  if (buffer_.size() > max_line_) {
    buffer_.clear();
    buffer_.shrink_to_fit();
    return Step::kLineTooLong;
  }
  return Step::kGoOn;
}

}  // namespace lexorin::llm
