/*
 * Checks UTF-8, steps through it and repairs it. The checks and the single step rely on utfcpp and
 * refuse ill-formed input, while the decoder is a state machine of its own that replaces such
 * input and goes on. Between calls it holds the started character, the number of bytes still
 * needed and the range allowed for the next byte; finish must follow the last piece, or a cut
 * character at the end is lost.
 */
#include "text/utf8.hpp"

#include <utf8.h>

namespace lexorin::text {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The length a lead byte announces; 1 for a byte that cannot lead (utfcpp then refuses it).
std::size_t announced_length(unsigned char lead) {
  if (lead < 0xC0) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return 4;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) { return utf8::is_valid(bytes.begin(), bytes.end()); }

std::optional<std::size_t> first_invalid_utf8(std::string_view bytes) {
  const auto at = utf8::find_invalid(bytes.begin(), bytes.end());
  if (at == bytes.end()) return std::nullopt;
  return static_cast<std::size_t>(at - bytes.begin());
}

std::optional<char32_t> next_code_point(std::string_view text, std::size_t& pos) {
  if (pos >= text.size()) return std::nullopt;
  // substr stops at the end of the text, so a cut sequence comes out short and fails the check
  // below; the unchecked read relies on that check.
  const std::string_view sequence = text.substr(pos, announced_length(static_cast<unsigned char>(text[pos])));
  if (!utf8::is_valid(sequence.begin(), sequence.end())) return std::nullopt;
  auto it = sequence.begin();
  const char32_t c = utf8::unchecked::next(it);
  pos += sequence.size();
  return c;
}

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
        // C0 and C1 never get here: they could only start overlong forms of ASCII.
        needed_ = 1;
        pending_.assign(1, static_cast<char>(byte));
      } else if (byte >= 0xE0 && byte <= 0xEF) {
        // The second byte's range is narrowed where the lead alone is not enough: after E0 it
        // excludes overlong forms, after ED the surrogates. E0 9F is refused, for it would spell
        // U+07FF, which fits in two bytes.
        if (byte == 0xE0) lower_ = 0xA0;
        if (byte == 0xED) upper_ = 0x9F;
        needed_ = 2;
        pending_.assign(1, static_cast<char>(byte));
      } else if (byte >= 0xF0 && byte <= 0xF4) {
        // Likewise F0 needs 90 or more to exclude overlong forms, and F4 at most 8F to stay within
        // U+10FFFF.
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
      // i has not moved, so the byte is read again as a possible lead: E2 41 gives U+FFFD and then
      // "A".
      continue;
    }
    ++i;
    // The narrowed range holds for the second byte only; later ones may be anything from 80 to BF.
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

std::string decode_lossy(std::string_view bytes) {
  Utf8Decoder decoder;
  std::string out = decoder.decode(bytes);
  out += decoder.finish();
  return out;
}

}  // namespace lexorin::text
