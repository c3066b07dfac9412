// Redirect targets as the updater follows them: each line of the input is the
// Location of one more redirect, resolved against the address it came from and
// followed only when it is https, as the feed and package downloads do.
#include <string>

#include "fuzz_input.hpp"
#include "http/url.hpp"

namespace {

using namespace lexorin;

constexpr std::string_view kFeed = "https://127.0.0.1:8443/v1/updates/latest";
constexpr int kMaxHops = 5;

bool has_blank_or_control(std::string_view text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return true;
  return false;
}

// A path-absolute reference ("/x"): it keeps the scheme and the host of the address it came from.
bool path_absolute(std::string_view location) {
  return location.size() >= 2 && location[0] == '/' && location[1] != '/' && location[1] != '\\';
}

void check(std::string_view input) {
  std::string url(kFeed);
  for (int hop = 0; hop < kMaxHops && !input.empty(); ++hop) {
    const std::size_t end = input.find('\n');
    const std::string_view location = input.substr(0, end);
    input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);

    const auto next = http::resolve_url(url, location);
    if (!next) continue;
    const auto parts = http::parse_absolute_url(*next);
    if (!parts || parts->scheme != "https") continue;
    const auto from = http::parse_absolute_url(url);
    // What is followed goes on a request line as it is: one host, no blanks, no line breaks.
    fuzz::require(!parts->host.empty(), "a followed target names a host");
    fuzz::require(!has_blank_or_control(*next), "a followed target has no blanks or control characters");
    fuzz::require(next->starts_with("https://"), "a followed target is written as https");
    if (path_absolute(location))
      fuzz::require(from && parts->host == from->host, "a path-absolute target stays on its host");
    url = *next;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  check(lexorin::fuzz::text_of(data, size));
  return 0;
}
