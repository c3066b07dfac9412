// An error answer's body in the character set its Content-Type names: the text
// relayed to the page is UTF-8 whatever the bytes and the charset. The input is
// the Content-Type, a line feed, then the body.
#include <string>

#include "fuzz_input.hpp"
#include "llm/body_text.hpp"
#include "text/utf8.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lexorin;
  const auto input = fuzz::text_of(data, size);
  const auto lf = input.find('\n');
  const std::string content_type(input.substr(0, lf));
  const auto body = lf == std::string_view::npos ? std::string_view() : input.substr(lf + 1);
  fuzz::require(text::is_valid_utf8(llm::body_text(body, &content_type)), "the text is UTF-8");
  fuzz::require(text::is_valid_utf8(llm::body_text(body, nullptr)), "the text without a charset is UTF-8");
  return 0;
}
