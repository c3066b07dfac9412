// The loopback listener's request parsing: any bytes a local process may send.
#include "auth/login.hpp"
#include "fuzz_input.hpp"
#include "text/utf8.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lexorin;
  const auto head = fuzz::text_of(data, size);
  const auto params = auth::parse_callback(head);
  const auto path = auth::request_path(head);
  // Both split the request line the same way: a parsed callback has a path.
  fuzz::require(!params || path.has_value(), "a parsed callback has a request path");
  if (params) {
    for (const auto* value : {&params->code, &params->state, &params->error, &params->error_description})
      fuzz::require(!*value || text::is_valid_utf8(**value), "decoded values are UTF-8");
  }
  return 0;
}
