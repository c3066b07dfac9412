/*
 * Splits a streamed body into lines and takes the token out of each data line, however the bytes
 * were cut on the way. run feeds pieces to one splitter, which keeps the unfinished line between
 * calls and hands tokens to a callback. The table in bodies serves the tests that feed a body
 * whole, in two or three pieces and byte by byte, and the tokens must be the same each time. The
 * remaining tests cover single events, the moment a token leaves and the bound on an unfinished
 * line.
 */
#include "llm/sse_lines.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace lexorin::llm {
namespace {

// The content is raw JSON with its own quotes, so a case can also pass null or 3. An empty end
// leaves the line unfinished.
std::string data_line(const std::string& content_json, const char* end = "\n") {
  return R"(data: {"choices":[{"delta":{"content":)" + content_json + "}}]}" + end;
}

// What the splitter makes of a body cut into these pieces: the tokens in
// order, then "[DONE]" when the done marker ended it.
std::vector<std::string> run(const std::vector<std::string_view>& pieces) {
  // One splitter serves all the pieces, since a line begun in one piece is completed from the
  // next.
  SseLineSplitter splitter;
  std::vector<std::string> out;
  for (const auto piece : pieces) {
    // Only kDone stops the loop; after any other step the next piece is fed.
    if (splitter.feed(piece, [&](std::string&& token) { out.push_back(std::move(token)); }) ==
        SseLineSplitter::Step::kDone) {
      out.push_back("[DONE]");
      break;
    }
  }
  return out;
}

struct Body {
  const char* name;
  std::string text;
  std::vector<std::string> expected;
};

// The prefix counts only with its space: data:[DONE] does not end the body, and data: straight
// before the JSON gives no token. Empty content gives none either. Blanks around a line are
// dropped, but those inside the content stay, as in " inner ".
std::vector<Body> bodies() {
  // In the invalid UTF-8 case the cut-off sequence E2 82 becomes one U+FFFD, while the surrogate
  // ED A0 80 becomes three, because A0 may not follow ED. The literal is split after \xFF because
  // the b would otherwise be read as a further hex digit.
  return {
      {"two pieces and done",
       data_line(R"("Hel")") + "\n" + data_line(R"("lo")") + "\n" + "data: [DONE]\n",
       {"Hel", "lo", "[DONE]"}},
      {"multi-byte characters",
       data_line("\"caf\xC3\xA9\"") + data_line("\"\xF0\x9F\x98\x80 \xE2\x80\x94\"") + "data: [DONE]\n",
       {"caf\xC3\xA9", "\xF0\x9F\x98\x80 \xE2\x80\x94", "[DONE]"}},
      {"CRLF endings",
       data_line(R"("a")", "\r\n") + "\r\n" + data_line(R"("b")", "\r\n") + "data: [DONE]\r\n",
       {"a", "b", "[DONE]"}},
      {"no done marker, last line unfinished", data_line(R"("a")") + data_line(R"("never")", ""), {"a"}},
      {"done without the space", data_line(R"("a")") + "data:[DONE]\n" + data_line(R"("b")"), {"a", "b"}},
      {"lines after done", data_line(R"("a")") + "data: [DONE]\n" + data_line(R"("b")"), {"a", "[DONE]"}},
      {"lines that give nothing",
       "event: message\nid: 7\n: keep-alive\n\n" + data_line(R"("")") + data_line("null") + data_line("3") +
           "data: {\"choices\":[]}\ndata: {\"choices\":{}}\ndata: not json\ndata:" +
           R"({"choices":[{"delta":{"content":"x"}}]})" +
           "\ndata: {\"choices\":[{\"delta\":{}}]}\ndata: [1,2]\n" + data_line(R"("kept")"),
       {"kept"}},
      {"blanks around a line",
       "  \t" + data_line(R"(" inner ")", "  \r\n") + "   data: [DONE]   \n",
       {" inner ", "[DONE]"}},
      {"escaped newline inside content",
       data_line(R"("a\nb")") + data_line(R"("\u00e9")"),
       {"a\nb", "\xC3\xA9"}},
      {"invalid UTF-8 becomes U+FFFD",
       data_line("\"a\xFF"
                 "b\"") +
           data_line("\"\xE2\x82\"") + data_line("\"\xED\xA0\x80\""),
       {"a\xEF\xBF\xBD"
        "b",
        "\xEF\xBF\xBD", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}},
  };
}

TEST(ContentOf, DataThatTheReaderRefusesGivesNothing) {
  // The event is left open after "z": so that each check can close it with a value of its own;
  // closing it with 0 shows that the rest is sound.
  const std::string event = R"({"choices":[{"delta":{"content":"x"}}],"z":)";
  EXPECT_EQ(content_of(event + "0}"), "x");
  EXPECT_EQ(content_of("\xEF\xBB\xBF" + event + "0}"), std::nullopt);
  // The content comes before the deeply nested value, yet it is not given: an event that is
  // refused counts for nothing.
  EXPECT_EQ(content_of(event + std::string(200, '[') + std::string(200, ']') + "}"), std::nullopt);
}

TEST(SseLineSplitter, WholeBodiesGiveTheExpectedTokens) {
  for (const auto& body : bodies()) EXPECT_EQ(run({body.text}), body.expected) << body.name;
}

TEST(SseLineSplitter, EveryCutIntoTwoPiecesGivesTheSameTokens) {
  for (const auto& body : bodies()) {
    const std::string_view text = body.text;
    // The bounds include 0 and the full size, so an empty first or last piece is covered too.
    for (std::size_t i = 0; i <= text.size(); ++i)
      ASSERT_EQ(run({text.substr(0, i), text.substr(i)}), body.expected) << body.name << " cut at " << i;
  }
}

TEST(SseLineSplitter, EveryCutIntoThreePiecesGivesTheSameTokens) {
  for (const auto& body : bodies()) {
    const std::string_view text = body.text;
    // A body of n bytes gives (n+1)(n+2)/2 pairs of cuts, 5151 for 100 bytes, so entries in bodies
    // should stay short.
    for (std::size_t i = 0; i <= text.size(); ++i)
      for (std::size_t j = i; j <= text.size(); ++j)
        ASSERT_EQ(run({text.substr(0, i), text.substr(i, j - i), text.substr(j)}), body.expected)
            << body.name << " cut at " << i << " and " << j;
  }
}

TEST(SseLineSplitter, ByteByByteGivesTheSameTokens) {
  for (const auto& body : bodies()) {
    std::vector<std::string_view> pieces;
    // Here each multi-byte character and each CRLF is split, so bytes can be decoded only once
    // their line is complete.
    for (std::size_t i = 0; i < body.text.size(); ++i)
      pieces.push_back(std::string_view(body.text).substr(i, 1));
    EXPECT_EQ(run(pieces), body.expected) << body.name;
  }
}

TEST(SseLineSplitter, TokenLeavesAsSoonAsItsLineIsComplete) {
  SseLineSplitter splitter;
  std::vector<std::string> tokens;
  const auto collect = [&](std::string&& t) { tokens.push_back(std::move(t)); };
  const std::string line = data_line(R"("first")");
  // The JSON is already complete without the newline, but the line is not, so no token may leave
  // yet and all the bytes stay buffered.
  splitter.feed(line.substr(0, line.size() - 1), collect);
  EXPECT_TRUE(tokens.empty());
  EXPECT_EQ(splitter.buffered(), line.size() - 1);
  splitter.feed("\ndata: {\"cho", collect);
  EXPECT_EQ(tokens, std::vector<std::string>{"first"});
  // Only the unfinished last line stays behind.
  EXPECT_EQ(splitter.buffered(), std::string("data: {\"cho").size());
}

TEST(SseLineSplitter, AnUnfinishedLinePastTheBoundEndsTheBody) {
  SseLineSplitter splitter(1000);
  std::vector<std::string> tokens;
  const auto collect = [&](std::string&& t) { tokens.push_back(std::move(t)); };
  // Lines up to the bound pass, also when they arrive in many pieces.
  const std::string at_bound =
      data_line('"' + std::string(1000 - data_line("\"\"", "").size(), 'a') + '"', "");
  // The filler is 1000 less the size of the same line with empty content, so the line is exactly
  // as long as the bound. The bound is inclusive, and the newline fed afterwards does not count
  // towards it.
  ASSERT_EQ(at_bound.size(), 1000u);
  for (std::size_t i = 0; i < at_bound.size(); i += 100)
    EXPECT_EQ(splitter.feed(at_bound.substr(i, 100), collect), SseLineSplitter::Step::kGoOn);
  EXPECT_EQ(splitter.feed("\n", collect), SseLineSplitter::Step::kGoOn);
  ASSERT_EQ(tokens.size(), 1u);

  // A line that goes on past the bound: the complete lines before it still count.
  SseLineSplitter::Step step = SseLineSplitter::Step::kGoOn;
  std::size_t fed = 0;
  // The complete line gives its token and leaves the buffer, so only the 6 bytes of "data: " count
  // from here. Nine blocks of 100 make 906; the tenth makes 1006 and passes the bound, with fed at
  // 1000.
  step = splitter.feed(data_line(R"("ok")") + "data: ", collect);
  // The limit on fed ends the loop even if the step never changes.
  while (step == SseLineSplitter::Step::kGoOn && fed < 100'000) {
    step = splitter.feed(std::string(100, 'b'), collect);
    fed += 100;
    EXPECT_LE(splitter.buffered(), 1100u);
  }
  EXPECT_EQ(step, SseLineSplitter::Step::kLineTooLong);
  EXPECT_LE(fed, 1000u);
  EXPECT_EQ(tokens.back(), "ok");
  // Going past the bound also drops the line that was held.
  EXPECT_EQ(splitter.buffered(), 0u);
}

TEST(SseLineSplitter, TheDefaultBoundIsAFewMiB) {
  SseLineSplitter splitter;
  // Blocks of 1 MiB go evenly into the bound, so it is the 6 bytes fed before them that tip the
  // fourth block over it.
  const std::string block(1 << 20, 'c');
  const auto ignore = [](std::string&&) {};
  std::size_t fed = 0;
  SseLineSplitter::Step step = splitter.feed("data: ", ignore);
  while (step == SseLineSplitter::Step::kGoOn && fed < (64u << 20)) {
    step = splitter.feed(block, ignore);
    fed += block.size();
  }
  EXPECT_EQ(step, SseLineSplitter::Step::kLineTooLong);
  EXPECT_EQ(fed, kMaxLineBytes);  // "data: " and 4 MiB: past the bound
}

}  // namespace
}  // namespace lexorin::llm
