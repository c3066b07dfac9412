#include "llm/body_text.hpp"

#include <iconv.h>
#include <strings.h>

#include <cerrno>
#include <memory>

#include "handles/owned.hpp"
#include "text/utf8.hpp"

namespace lexorin::llm {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

std::string charset_of(const std::string* content_type) {
  if (!content_type) return {};
  std::string_view rest(*content_type);
  for (std::size_t semi; (semi = rest.find(';')) != std::string_view::npos;) {
    rest.remove_prefix(semi + 1);
    std::string_view param = rest.substr(0, rest.find(';'));
    while (!param.empty() && (param.front() == ' ' || param.front() == '\t')) param.remove_prefix(1);
    // Reads the first 8 bytes only, which the size check guarantees.
    // NOLINTNEXTLINE(bugprone-suspicious-stringview-data-usage)
    if (param.size() > 8 && strncasecmp(param.data(), "charset=", 8) == 0) {
      param.remove_prefix(8);
      while (!param.empty() && (param.back() == ' ' || param.back() == '\t')) param.remove_suffix(1);
      if (param.size() >= 2 && param.front() == '"' && param.back() == '"')
        param = param.substr(1, param.size() - 2);
      return std::string(param);
    }
  }
  return {};
}

}  // namespace

std::string body_text(std::string_view body, const std::string* content_type) {
  const std::string charset = charset_of(content_type);
  if (charset.empty() || strcasecmp(charset.c_str(), "utf-8") == 0 ||
      strcasecmp(charset.c_str(), "utf8") == 0)
    return text::decode_lossy(body);
  const iconv_t opened = iconv_open("UTF-8", charset.c_str());
  if (opened == reinterpret_cast<iconv_t>(-1)) return text::decode_lossy(body);
  const handles::Owned<void, iconv_close> cd(opened);

  std::string out;
  std::string buffer(4096, '\0');
  char* in = const_cast<char*>(body.data());
  size_t in_left = body.size();
  while (in_left > 0) {
    char* dst = buffer.data();
    size_t dst_left = buffer.size();
    const size_t rc = iconv(opened, &in, &in_left, &dst, &dst_left);
    out.append(buffer.data(), buffer.size() - dst_left);
    if (rc != static_cast<size_t>(-1)) continue;
    if (errno == E2BIG) continue;
    // A byte that does not decode (or an unfinished sequence at the end).
    out.append(kReplacement);
    ++in;
    --in_left;
    iconv(opened, nullptr, nullptr, nullptr, nullptr);
  }
  // glibc takes spellings such as "utf8", "UTF-8//TRANSLIT" or "ISO-10646/UTF8/"
  // for UTF-8 and then passes bytes beyond U+10FFFF through: check what came out.
  return text::decode_lossy(out);
}

void cut_utf8(std::string& text, std::size_t max) {
  if (text.size() <= max) return;
  std::size_t end = max;
  // Back to the first byte of the character that would be cut.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
}

}  // namespace lexorin::llm
