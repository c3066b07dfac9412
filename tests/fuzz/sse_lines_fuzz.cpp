// The stream's line splitter: the body cut into pieces anywhere (inside a line,
// inside a character) gives the same tokens as the body in one piece.
#include <string>
#include <vector>

#include "fuzz_input.hpp"
#include "llm/sse_lines.hpp"

namespace {

struct Outcome {
  std::vector<std::string> tokens;
  bool done = false;
  bool operator==(const Outcome&) const = default;
};

Outcome split(std::string_view body, const std::vector<std::size_t>& cuts) {
  lexorin::llm::SseLineSplitter splitter;
  Outcome out;
  const auto on_token = [&](std::string&& token) { out.tokens.push_back(std::move(token)); };
  std::size_t from = 0;
  for (std::size_t i = 0; i <= cuts.size() && !out.done; ++i) {
    const std::size_t to = i < cuts.size() ? cuts[i] : body.size();
    // Any step but "go on" ends the body.
    out.done =
        splitter.feed(body.substr(from, to - from), on_token) != lexorin::llm::SseLineSplitter::Step::kGoOn;
    from = to;
  }
  return out;
}

}  // namespace

// The first byte chooses the cuts; the rest is the body.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lexorin;
  if (size == 0) return 0;
  const unsigned seed = data[0];
  const auto body = fuzz::text_of(data + 1, size - 1);
  std::vector<std::size_t> cuts;
  const std::size_t step = 1 + seed % 7;
  for (std::size_t at = step; at < body.size(); at += step + (seed >> 3) % 5) cuts.push_back(at);
  std::vector<std::size_t> every_byte;
  for (std::size_t at = 1; at < body.size(); ++at) every_byte.push_back(at);

  const Outcome whole = split(body, {});
  fuzz::require(split(body, cuts) == whole, "cut pieces give the same tokens as the whole body");
  fuzz::require(split(body, every_byte) == whole, "byte by byte gives the same tokens as the whole body");
  return 0;
}
