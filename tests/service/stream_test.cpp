// Action streams against the fake service over real sockets.
#include "commands/stream_commands.hpp"
#include "fixture.hpp"
#include "llm/llm_chunk.hpp"
#include "raw_server.hpp"
#include "service/service_client.hpp"

namespace lexorin::testing {
namespace {

using devservice::Piece;
using devservice::Reply;
using devservice::sse_event;
using llm::LlmChunkPayload;
using nlohmann::json;

constexpr auto kGap = std::chrono::milliseconds(30);  // lets each piece travel on its own

// Wraps the pieces in a 200 answer typed as an event stream. Timing and holding belong to each
// Piece: its bytes, then a delay, then a flag that holds it back until the service is released.
Reply sse(std::vector<Piece> pieces) {
  return Reply{200, {{"Content-Type", "text/event-stream"}}, std::move(pieces)};
}

// The body cut at the given byte offsets, each piece sent after a short gap.
Reply sse_cut(const std::string& body, std::vector<std::size_t> cuts) {
  // With cuts {3, 7} and a body of 10 bytes the pieces cover bytes 0-3, 3-7 and 7-10. The cuts
  // must rise and stay within the body, because `to - from` is unsigned and would wrap around
  // otherwise.
  std::vector<Piece> pieces;
  std::size_t from = 0;
  // The body's end acts as the last cut, so an empty list of cuts gives the whole body as one
  // piece.
  cuts.push_back(body.size());
  for (const std::size_t to : cuts) {
    pieces.push_back(Piece{body.substr(from, to - from), kGap});
    from = to;
  }
  return sse(std::move(pieces));
}

// Runs streams against the fake service and records what they emit. All streams of a test share
// one cancel flag, one client and one recorder, so a payload is matched to its stream by
// "request_id" alone.
class StreamTest : public ServiceTest {
 protected:
  // The client has to exist before any stream starts, since stream_deps() dereferences it.
  void SetUp() override {
    ServiceTest::SetUp();
    auto client = llm::LlmClient::create();
    ASSERT_TRUE(client.has_value()) << client.error();
    llm_client = std::make_unique<llm::LlmClient>(std::move(*client));
  }

  // Without a token the stream sends no Authorization header, and an empty api_host stands for the
  // fake service. Token and host are moved into their lambdas, so a stream does not depend on the
  // caller's strings. The idle bound is read here, so a test that changes it must do so before it
  // starts the stream.
  commands::StreamDeps stream_deps(std::optional<std::string> token = {}, std::string api_host = {}) {
    if (api_host.empty()) api_host = host;
    return commands::StreamDeps{.cancel = cancel,
                                .client = llm_client->share(),
                                .token = [token = std::move(token)] { return token; },
                                .api_host = [api_host = std::move(api_host)] { return api_host; },
                                .executor = rt.executor(),
                                .emit = [this](const json& payload) { payloads.add(payload); },
                                .running = llm_client->running(),
                                .idle_bound = idle_bound};
  }

  void start(const std::string& action, const std::string& request_id, std::string text = "some text",
             std::optional<std::string> token = {}, std::string api_host = {}) {
    // begin_stream() takes the text before the action, the other way round from this helper.
    commands::begin_stream(stream_deps(std::move(token), std::move(api_host)), std::move(text), action,
                           request_id);
  }

  // Every payload of one stream, once its payload with "done": true arrived.
  std::vector<json> finished(const std::string& request_id) {
    // The predicate looks through all payloads recorded so far, including those of other streams,
    // so both the id and "done" have to match.
    const bool done = payloads.wait_until([&](const std::vector<json>& all) {
      for (const auto& p : all)
        if (p["request_id"] == request_id && p["done"] == true) return true;
      return false;
    });
    // Not an ASSERT, because gtest's fatal checks need a function that returns void. After a
    // timeout the caller gets whatever had arrived.
    EXPECT_TRUE(done) << request_id << " did not end";
    return of(request_id);
  }

  // A snapshot that does not wait: use it to show what a stream has emitted up to now, and
  // finished() for the complete list.
  std::vector<json> of(const std::string& request_id) {
    std::vector<json> mine;
    for (const auto& p : payloads.items())
      if (p["request_id"] == request_id) mine.push_back(p);
    return mine;
  }

  void wait_for_payloads(const std::string& request_id, std::size_t count) {
    EXPECT_TRUE(payloads.wait_until([&](const std::vector<json>& all) {
      std::size_t n = 0;
      // The comparison adds 0 or 1. The test below is "at least", because further payloads may
      // arrive before the predicate runs again.
      for (const auto& p : all) n += p["request_id"] == request_id;
      return n >= count;
    }));
  }

  // What cancel_llm_stream does.
  void cancel_streams() { llm::cancel_streams(*cancel, *llm_client->running()); }

  // Shared with every stream started through stream_deps(). Setting it directly acts when a stream
  // next receives a piece, while cancel_streams() also reaches streams that are waiting and
  // receive nothing. Starting a stream sets it back to false.
  std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
  std::chrono::milliseconds idle_bound = llm::kStreamIdleBound;
  std::unique_ptr<llm::LlmClient> llm_client;
  Recorder<json> payloads;
};

// Builds the expected list: one piece payload for each token, then `last`. The id goes into the
// pieces only, so `last` must already carry the same one. {"Hel", "lo"} with an end payload gives
// three entries.
std::vector<json> pieces_then(std::initializer_list<const char*> tokens, const json& last,
                              const std::string& id) {
  std::vector<json> out;
  for (const char* t : tokens) out.push_back(LlmChunkPayload::piece(id, t));
  out.push_back(last);
  return out;
}

const std::string kHello = sse_event("Hel") + sse_event("lo") + "data: [DONE]\n\n";

// How the network splits a body must not show in the payloads: lines are put together across
// pieces, and text is decoded only from whole lines.
TEST_F(StreamTest, BodiesCutByTheNetworkGiveTheSamePayloads) {
  const std::string cafe = sse_event("caf\xC3\xA9") + "data: [DONE]\n";
  // find() gives the offset of the first byte of the two-byte character, and adding 1 gives that
  // of the second. A cut here leaves \xC3 at the end of one piece and \xA9 at the start of the
  // next, which would break the character if each piece were decoded by itself.
  const std::size_t in_e = cafe.find("\xC3\xA9") + 1;
  struct Case {
    const char* name;
    Reply reply;
    std::vector<json> expected;
  };
  // A placeholder for building the table; the loop below puts each case's real request id in its
  // place.
  const std::string id = "r";
  // A stream ends at the exact line "data: [DONE]" or at the end of the body. "data:[DONE]"
  // without the space is neither a marker nor content, so the event after it still arrives. Lines
  // that carry no text, such as comments, broken JSON, null or empty contents, give no payload and
  // no error.
  const Case cases[] = {
      {"whole", sse_cut(kHello, {}), pieces_then({"Hel", "lo"}, LlmChunkPayload::end(id), id)},
      {"inside a line", sse_cut(kHello, {10, 50}), pieces_then({"Hel", "lo"}, LlmChunkPayload::end(id), id)},
      {"between the bytes of \xC3\xA9", sse_cut(cafe, {in_e}),
       pieces_then({"caf\xC3\xA9"}, LlmChunkPayload::end(id), id)},
      {"byte by byte around \xC3\xA9", sse_cut(cafe, {in_e - 1, in_e, in_e + 1}),
       pieces_then({"caf\xC3\xA9"}, LlmChunkPayload::end(id), id)},
      {"CRLF lines",
       sse_cut("data: {\"choices\":[{\"delta\":{\"content\":\"a\"}}]}\r\n\r\ndata: [DONE]\r\n", {5}),
       pieces_then({"a"}, LlmChunkPayload::end(id), id)},
      {"no done marker, unfinished last line dropped",
       sse_cut(sse_event("a") + "data: {\"choices\":[{\"delta\":{\"co", {}),
       pieces_then({"a"}, LlmChunkPayload::end(id), id)},
      {"done without the space does not end it",
       sse_cut(sse_event("a") + "data:[DONE]\n" + sse_event("b"), {}),
       pieces_then({"a", "b"}, LlmChunkPayload::end(id), id)},
      {"lines after done in the same piece", sse_cut(sse_event("a") + "data: [DONE]\n" + sse_event("b"), {}),
       pieces_then({"a"}, LlmChunkPayload::end(id), id)},
      {"events of other kinds, invalid JSON, empty contents",
       sse_cut("event: ping\nid: 1\n: comment\ndata: {oops\n" + sse_event("") +
                   "data: {\"choices\":[{\"delta\":{\"content\":null}}]}\ndata: {\"choices\":[]}\n" +
                   sse_event("z") + "data: [DONE]\n",
               {7, 30}),
       pieces_then({"z"}, LlmChunkPayload::end(id), id)},
  };
  int n = 0;
  for (const auto& c : cases) {
    // A path of its own for each case keeps the scripts apart: the third case runs action "case2"
    // under request id "rcase2".
    const std::string action = "case" + std::to_string(n++);
    api.script("/v1/run/" + action, {c.reply});
    start(action, id + action);
    std::vector<json> expected;
    // Copied, because the table is const and the id has to be rewritten.
    for (auto p : c.expected) {
      p["request_id"] = id + action;
      expected.push_back(p);
    }
    EXPECT_EQ(finished(id + action), expected) << c.name;
  }
}

TEST_F(StreamTest, RunRequestIsCompactWithStreamThenText) {
  start("upper", "r1", "caf\xC3\xA9 \"quoted\"\n\xE2\x80\x94", std::string("tok"));
  // Waiting for the end guarantees that the service has received the request before it is
  // inspected.
  finished("r1");
  const auto received = api.received("/v1/run/upper");
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].method, "POST");
  // The bytes are compared, not the parsed JSON, so member order and spacing count too. The quotes
  // and the newline are escaped, while \xC3\xA9 and \xE2\x80\x94 go out as plain UTF-8.
  EXPECT_EQ(received[0].body, "{\"stream\":true,\"text\":\"caf\xC3\xA9 \\\"quoted\\\"\\n\xE2\x80\x94\"}");
  EXPECT_EQ(received[0].content_type, "application/json");
  EXPECT_EQ(received[0].authorization, "Bearer tok");
}

TEST_F(StreamTest, DemoActionStreamsWordByWord) {
  // Nothing is scripted for this path, so the fake service's own "title" action answers.
  start("title", "r1", "hello wide world");
  EXPECT_EQ(finished("r1"), pieces_then({"Hello ", "Wide ", "World"}, LlmChunkPayload::end("r1"), "r1"));
  // Without a token the header is absent altogether, not present with an empty value.
  EXPECT_FALSE(api.received("/v1/run/title").at(0).authorization.has_value());
}

// A 401, a 403 and each redirect status listed here, even one back to the service itself, become
// the sign-in error, so redirects are not followed. The other statuses give "API error", the
// status, its reason and the body's text.
TEST_F(StreamTest, FailureTable) {
  const std::string auth(service::kAuthRequired);
  struct Case {
    const char* name;
    Reply reply;
    std::string error;
  };
  // The body is turned into UTF-8 by its declared charset: \xE9 in Latin-1 becomes \xC3\xA9. A
  // byte that is not valid UTF-8, such as \xFF, becomes the replacement character \xEF\xBF\xBD. An
  // empty body leaves the message ending in a colon and a space.
  const Case cases[] = {
      {"401", Reply{401, {}, {Piece{"{}"}}}, auth},
      {"403", Reply{403, {}, {Piece{"{}"}}}, auth},
      {"302 to the sign-in", Reply{302, {{"Location", "https://id.example.com/authorize"}}, {}}, auth},
      {"302 back to the service", Reply{302, {{"Location", "/v1/run/x"}}, {}}, auth},
      {"301", Reply{301, {{"Location", "/v1/run/x"}}, {}}, auth},
      {"307", Reply{307, {{"Location", "/v1/run/x"}}, {}}, auth},
      {"304", Reply{304, {}, {}}, auth},
      {"500 with a text", Reply{500, {{"Content-Type", "text/plain"}}, {Piece{"model overloaded"}}},
       "API error 500 Internal Server Error: model overloaded"},
      {"500 with an empty body", Reply{500, {}, {}}, "API error 500 Internal Server Error: "},
      {"502 with a body in pieces",
       Reply{502, {{"Content-Type", "text/plain"}}, {Piece{"bad "}, Piece{"gateway", kGap}}},
       "API error 502 Bad Gateway: bad gateway"},
      {"404 in Latin-1", Reply{404, {{"Content-Type", "text/plain; charset=ISO-8859-1"}}, {Piece{"caf\xE9"}}},
       "API error 404 Not Found: caf\xC3\xA9"},
      {"429 with bytes that are not UTF-8", Reply{429, {{"Content-Type", "text/plain"}}, {Piece{"a\xFFz"}}},
       "API error 429 Too Many Requests: a\xEF\xBF\xBDz"},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string action = "fail" + std::to_string(n++);
    api.script("/v1/run/" + action, {c.reply});
    start(action, action);
    auto got = finished(action);
    ASSERT_FALSE(got.empty()) << c.name;
    // The failure is taken off the list so that the remaining payloads can be checked: none of
    // them may be marked done, as a stream ends once.
    const json last = got.back();
    got.pop_back();
    for (const auto& p : got) EXPECT_EQ(p["done"], false) << c.name;
    ASSERT_TRUE(last.contains("error")) << c.name << ": " << last.dump();
    EXPECT_EQ(last, LlmChunkPayload::failure(action, c.error)) << c.name;
  }
}

TEST_F(StreamTest, ConnectionDroppedAfterAPieceKeepsThePiece) {
  // A whole event, then the start of a line that never ends, then a held piece that keeps the body
  // open until the service shuts down.
  api.script("/v1/run/drop",
             {sse({Piece{sse_event("kept"), kGap}, Piece{"data: {", kGap}, Piece{"", kGap, true}})});
  start("drop", "d");
  // Without this wait the shutdown could come before the first event was relayed, and there would
  // be no piece to keep.
  wait_for_payloads("d", 1);
  api.shut_down();  // the held body is abandoned: the connection closes unfinished
  const auto got = finished("d");
  // The piece and the failure. The unfinished "data: {" adds nothing of its own.
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], LlmChunkPayload::piece("d", "kept"));
  EXPECT_TRUE(got[1]["error"].get<std::string>().starts_with("Stream read error: ")) << got[1].dump();
}

TEST_F(StreamTest, UnreachableServiceFailsTheRequest) {
  // The service's own address without its scheme: it must not be guessed as plain http.
  const std::string hosts[] = {closed_host(), host.substr(std::string("http://").size())};
  for (const auto& api_host : hosts) {
    // The host doubles as the request id, which keeps the two runs apart in the shared recorder.
    start("upper", api_host, "x", std::string("tok"), api_host);
    const auto got = finished(api_host);
    ASSERT_EQ(got.size(), 1u) << api_host;
    EXPECT_TRUE(got[0]["error"].get<std::string>().starts_with("API request failed: ")) << got[0].dump();
  }
  // The second address is that of the running service, so an empty list shows that nothing was
  // sent there, token included.
  EXPECT_TRUE(api.received("/v1/run/upper").empty());
}

TEST_F(StreamTest, AHeaderValueThatWouldEndTheHeaderFailsTheRequest) {
  // Put into the request as it is, this token would end its header line and begin a second header.
  // The request must fail before anything is sent.
  start("upper", "h", "x", std::string("tok\r\nX-Injected: 1"));
  const auto got = finished("h");
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(got[0]["error"].get<std::string>().starts_with("API request failed: ")) << got[0].dump();
  EXPECT_TRUE(api.received("/v1/run/upper").empty());
}

TEST_F(StreamTest, CancelBetweenPiecesStopsAtTheNextPiece) {
  api.script(
      "/v1/run/held",
      {sse({Piece{sse_event("one")}, Piece{sse_event("two"), kGap, true}, Piece{"data: [DONE]\n\n", kGap}})});
  start("held", "c");
  // The first piece has been relayed and the second is held, so the cancel is certain to fall
  // between them.
  wait_for_payloads("c", 1);
  cancel->store(true);  // what cancel_llm_stream does
  api.release();
  EXPECT_EQ(finished("c"), pieces_then({"one"}, LlmChunkPayload::cancelled("c"), "c"));
}

// The cancel flag is looked at when a piece of a successful answer arrives. An answer without
// pieces ends normally, and an error status is reported as it would be without the cancel.
TEST_F(StreamTest, ACancelWhileSendingActsOnlyAtTheFirstPieceOfASuccess) {
  struct Case {
    const char* name;
    Reply reply;
    // A function, because the expected payload contains the request id, which is known only inside
    // the loop.
    std::function<json(const std::string&)> last;
  };
  // Holds back even the status line until release(), so the cancel falls while the stream still
  // waits for its answer.
  const auto held = [](Reply reply) {
    reply.stall_before_head = true;
    return reply;
  };
  const Case cases[] = {
      {"200 with pieces: cancelled, nothing relayed",
       held(sse({Piece{sse_event("one")}, Piece{"data: [DONE]\n\n", kGap}})),
       [](const std::string& id) { return LlmChunkPayload::cancelled(id); }},
      {"200 with an empty body: no piece, so it ends", held(Reply{200, {}, {}}),
       [](const std::string& id) { return LlmChunkPayload::end(id); }},
      {"401: the failure still", held(Reply{401, {}, {Piece{"{}"}}}),
       [](const std::string& id) {
         return LlmChunkPayload::failure(id, std::string(service::kAuthRequired));
       }},
      {"500: the failure still", held(Reply{500, {{"Content-Type", "text/plain"}}, {Piece{"down"}}}),
       [](const std::string& id) {
         return LlmChunkPayload::failure(id, "API error 500 Internal Server Error: down");
       }},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string action = "sending" + std::to_string(n++);
    api.script("/v1/run/" + action, {c.reply});
    start(action, action);
    // Once the service has the request, the stream is past its start, which clears the flag. A
    // cancel set earlier could be wiped out.
    ASSERT_TRUE(api.wait_for("/v1/run/" + action, 1, kBound)) << c.name;
    cancel->store(true);  // what cancel_llm_stream does
    api.release();
    EXPECT_EQ(finished(action), std::vector<json>{c.last(action)}) << c.name;
  }
}

TEST_F(StreamTest, AStopWhileSendingEndsAStreamWhoseBodyThenWaits) {
  // Held twice: one release lets the head out, and the event would need another.
  Reply reply = sse({Piece{sse_event("never"), {}, true}});
  reply.stall_before_head = true;
  api.script("/v1/run/slow", {reply});
  start("slow", "w");
  ASSERT_TRUE(api.wait_for("/v1/run/slow", 1, kBound));
  // Setting the flag alone would not do here: it is looked at when a piece arrives, and none does.
  cancel_streams();
  api.release();  // the head goes out; the body then waits for a release that never comes
  EXPECT_EQ(finished("w"), std::vector<json>{LlmChunkPayload::cancelled("w")});
}

TEST_F(StreamTest, CancelAfterTheLastPieceHasNoEffect) {
  // No done marker: the body ends after the held moment without another piece.
  api.script("/v1/run/last", {sse({Piece{sse_event("one")}, Piece{"", kGap, true}})});
  start("last", "l");
  // After this payload only the end of the body is left, so no later piece can notice the flag.
  wait_for_payloads("l", 1);
  cancel->store(true);
  api.release();
  EXPECT_EQ(finished("l"), pieces_then({"one"}, LlmChunkPayload::end("l"), "l"));
}

// The flag belongs to all streams together, so a new start also withdraws a cancel that an older
// stream has not yet noticed. "old" therefore relays its second piece and ends normally.
TEST_F(StreamTest, CancelIsForgottenByANewStart) {
  api.script(
      "/v1/run/old",
      {sse({Piece{sse_event("one")}, Piece{sse_event("two"), kGap, true}, Piece{"data: [DONE]\n\n", kGap}})});
  start("old", "old");
  wait_for_payloads("old", 1);
  cancel->store(true);
  start("upper", "new", "a b");  // stores false before any piece of "old" arrived
  api.release();
  EXPECT_EQ(finished("old"), pieces_then({"one", "two"}, LlmChunkPayload::end("old"), "old"));
  EXPECT_EQ(finished("new"), pieces_then({"A ", "B"}, LlmChunkPayload::end("new"), "new"));
}

TEST_F(StreamTest, TwoStreamsAtOnceInterleaveAndEachEndsOnce) {
  // Each stream sends one event at once and holds its second, which keeps both open at the same
  // time.
  for (const char* action : {"s1", "s2"})
    api.script(
        std::string("/v1/run/") + action,
        {sse({Piece{sse_event(std::string(action) + "-a")},
              Piece{sse_event(std::string(action) + "-b"), kGap, true}, Piece{"data: [DONE]\n\n", kGap}})});
  start("s1", "one");
  start("s2", "two");
  wait_for_payloads("one", 1);
  wait_for_payloads("two", 1);
  // Both streams have relayed a piece and neither has ended: their events interleave.
  EXPECT_EQ(of("one").size(), 1u);
  EXPECT_EQ(of("two").size(), 1u);
  // Two pieces are held, one in each stream, hence two calls.
  api.release();
  api.release();
  EXPECT_EQ(finished("one"), pieces_then({"s1-a", "s1-b"}, LlmChunkPayload::end("one"), "one"));
  EXPECT_EQ(finished("two"), pieces_then({"s2-a", "s2-b"}, LlmChunkPayload::end("two"), "two"));
}

TEST_F(StreamTest, ACancelStopsEveryRunningStream) {
  for (const char* action : {"c1", "c2"})
    api.script(std::string("/v1/run/") + action,
               {sse({Piece{sse_event("x")}, Piece{sse_event("y"), kGap, true}, Piece{"data: [DONE]\n\n"}})});
  start("c1", "one");
  start("c2", "two");
  wait_for_payloads("one", 1);
  wait_for_payloads("two", 1);
  // One store reaches both streams. Each notices it when its "y" arrives and ends with the
  // cancelled payload in place of that piece.
  cancel->store(true);
  api.release();
  api.release();
  EXPECT_EQ(finished("one"), pieces_then({"x"}, LlmChunkPayload::cancelled("one"), "one"));
  EXPECT_EQ(finished("two"), pieces_then({"x"}, LlmChunkPayload::cancelled("two"), "two"));
}

// The head of an event stream whose body lasts until the connection closes.
const std::string kSseHead =
    "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nConnection: close\r\n\r\n";

std::string repeated(const std::string& unit, std::size_t times) {
  std::string out;
  out.reserve(unit.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += unit;
  return out;
}

TEST_F(StreamTest, StopEndsAStreamWaitingOnASilentServiceAtOnce) {
  // The idle bound is far beyond the test's own bound: only the Stop can end it.
  RawServer silent({kSseHead + sse_event("one")});
  // The raw server gives the same scripted answer whatever the path, so the action's name has no
  // effect here.
  start("held", "s", "x", {}, silent.host());
  wait_for_payloads("s", 1);
  // No further byte will come, so this has to interrupt the pending read itself.
  cancel_streams();
  EXPECT_EQ(finished("s"), pieces_then({"one"}, LlmChunkPayload::cancelled("s"), "s"));
  EXPECT_TRUE(silent.wait_served(1));  // the connection is closed, not left open
}

// A Stop while the service has not answered at all closes that connection at once, with the
// cancelled payload, instead of leaving it open until the idle bound (far beyond this test).
TEST_F(StreamTest, AStopBeforeTheFirstAnswerClosesTheConnectionAtOnce) {
  RawServer silent({""});  // takes the request and never answers
  start("held", "b", "x", {}, silent.host());
  // Polls for up to 3000 steps of 1 ms until the request line is recorded, so that the Stop comes
  // after the request has arrived and not while the stream is still connecting.
  for (int i = 0; i < 3000 && silent.request_lines().empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(silent.request_lines().size(), 1u);
  const auto stopped = std::chrono::steady_clock::now();
  cancel_streams();
  // Counts connections the server saw end, so this measures the closing of the socket and not the
  // arrival of the payload. wait_served() looks every 10 ms, well within the 100 ms allowed.
  ASSERT_TRUE(silent.wait_served(1));
  EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::milliseconds(100));
  EXPECT_EQ(finished("b"), std::vector<json>{LlmChunkPayload::cancelled("b")});
}

TEST_F(StreamTest, SilentStreamsHoldNoThreadThatServiceCallsNeed) {
  RawServer silent({kSseHead + sse_event("one")});
  // More streams than the blocking pool has threads, here (8) and in the application (16).
  constexpr int kStreams = 20;
  // Gives each stream its own request id, "silent0" to "silent19".
  const auto id = [](int i) { return "silent" + std::to_string(i); };
  for (int i = 0; i < kStreams; ++i) start("held", id(i), "x", {}, silent.host());
  // One piece from each stream proves that all 20 are connected and waiting together before the
  // service call is made.
  for (int i = 0; i < kStreams; ++i) wait_for_payloads(id(i), 1);

  // Every stream now waits for its next piece; a service call still runs.
  const auto actions = run_task(rt, commands::get_actions_with(*state, deps()));
  ASSERT_TRUE(actions.has_value()) << actions.error();
  EXPECT_TRUE(actions->is_array());
  // A job given straight to the blocking pool. If the waiting streams occupied its threads, it
  // would not get its turn.
  EXPECT_EQ(run_task(rt, rt.spawn_blocking([] { return 7; })), 7);

  cancel_streams();
  for (int i = 0; i < kStreams; ++i) EXPECT_EQ(finished(id(i)).back(), LlmChunkPayload::cancelled(id(i)));
}

TEST_F(StreamTest, NothingReceivedForTheIdleBoundEndsTheStream) {
  // Has to be set before start(), which copies it into the stream's dependencies.
  idle_bound = std::chrono::milliseconds(300);
  struct Case {
    const char* name;
    // What the server writes before it falls silent.
    std::string start;
    std::vector<std::string> tokens;
    std::string error;
  };
  // The message depends on how far the answer had come: no head yet is a failed request, silence
  // within an event stream is a read error. After an error status the status itself is reported,
  // and the "half" already received is dropped.
  const Case cases[] = {
      {"silent after a piece",
       kSseHead + sse_event("one"),
       {"one"},
       "Stream read error: nothing received for 300 ms"},
      {"silent before the head", "", {}, "API request failed: nothing received for 300 ms"},
      // An error body that cannot be read counts as empty.
      {"silent inside an error body",
       "HTTP/1.1 500 Internal Server Error\r\nConnection: close\r\n\r\nhalf",
       {},
       "API error 500 Internal Server Error: "},
  };
  // A server for each case, since a RawServer has a single script for all its connections.
  for (const auto& c : cases) {
    RawServer silent({c.start});
    start("held", c.name, "x", {}, silent.host());
    std::vector<json> expected;
    for (const auto& t : c.tokens) expected.push_back(LlmChunkPayload::piece(c.name, t));
    expected.push_back(LlmChunkPayload::failure(c.name, c.error));
    EXPECT_EQ(finished(c.name), expected) << c.name;
  }
}

TEST_F(StreamTest, AnEndlessLineEndsTheStreamWithoutFillingTheMemory) {
  // 256 MiB, sent as 4096 fillers of 64 KiB. The fillers contain no line break, so the line begun
  // by "data: " never ends.
  constexpr std::uint64_t kServiceWouldSend = 256ull << 20;
  RawServer endless(
      {kSseHead + sse_event("before") + "data: ", std::string(64 * 1024, 'a'), kServiceWouldSend});
  start("endless", "e", "x", {}, endless.host());
  EXPECT_EQ(finished("e"),
            pieces_then({"before"},
                        LlmChunkPayload::failure("e", "Stream read error: a line longer than 4 MiB"), "e"));
  // The reading stopped soon after the bound: what the service got rid of is
  // the bound and the sockets' buffers, far from all it had.
  EXPECT_LT(endless.filler_sent(), kServiceWouldSend / 4);
}

TEST_F(StreamTest, AHugeErrorBodyIsReadAndRelayedOnlyUpTo64KiB) {
  // 200 MiB, so reading the whole body would show clearly in the filler count checked at the end.
  constexpr std::uint64_t kServiceWouldSend = 200ull << 20;
  // "x" and then two-byte characters: the 64 KiB end in the middle of one.
  RawServer huge(
      {"HTTP/1.1 500 Internal Server Error\r\nContent-Type: text/plain; charset=utf-8\r\n"
       "Connection: close\r\n\r\nx",
       repeated("\xC3\xA9", 32 * 1024), kServiceWouldSend});
  start("huge", "h", "x", {}, huge.host());
  const auto got = finished("h");
  ASSERT_EQ(got.size(), 1u);
  const std::string prefix = "API error 500 Internal Server Error: ";
  // value() gives an empty string when there is no error member, so the check below fails with a
  // message instead of an exception.
  const std::string error = got[0].value("error", "");
  ASSERT_TRUE(error.starts_with(prefix)) << error.substr(0, 100);
  const std::string text = error.substr(prefix.size());
  // One byte for "x" and 32767 characters of two bytes make 65535. The next character would take
  // bytes 65536 and 65537, and only the first of them lies within 64 KiB.
  EXPECT_EQ(text.size(), 65535u);  // the cut character is left out whole
  EXPECT_EQ(text, "x" + repeated("\xC3\xA9", 32767));
  EXPECT_LT(huge.filler_sent(), kServiceWouldSend / 4);
}

TEST_F(StreamTest, TheActionKeyIsOnePathSegment) {
  RawServer service({kSseHead + "data: [DONE]\n\n"});
  struct Case {
    const char* key;
    const char* target;
  };
  // A slash, question mark, hash, equals sign or space in the key is percent-encoded, so it cannot
  // start a new segment, a query or a fragment. A key that is just ".." has its dots encoded as
  // well, because a bare ".." segment means the parent path. In "../../admin" the encoded slashes
  // already make it one ordinary segment.
  const Case cases[] = {
      {"upper", "/v1/run/upper"},
      {"../../admin", "/v1/run/..%2F..%2Fadmin"},
      {"..", "/v1/run/%2E%2E"},
      {"x?debug=1#top", "/v1/run/x%3Fdebug%3D1%23top"},
      {"two words", "/v1/run/two%20words"},
  };
  for (const auto& c : cases) {
    start(c.key, c.key, "x", {}, service.host());
    // The server keeps the connection open and silent after its script, so the stream ends on the
    // marker alone.
    EXPECT_EQ(finished(c.key), std::vector<json>{LlmChunkPayload::end(c.key)}) << c.key;
    // The cases run one after another, and the server records a request line before it answers, so
    // the last line is the one of this case.
    EXPECT_EQ(service.request_lines().back(), std::string("POST ") + c.target + " HTTP/1.1") << c.key;
  }
}

TEST_F(StreamTest, PlainHttpElsewhereThanThisComputerIsRefused) {
  start("upper", "p", "x", std::string("tok"), "http://api.example.invalid");
  const auto got = finished("p");
  ASSERT_EQ(got.size(), 1u);
  // The full text is compared, which tells this refusal apart from a failed name lookup or
  // connection: those would begin with the same words.
  EXPECT_EQ(
      got[0]["error"],
      "API request failed: plain http refused for api.example.invalid: use https (plain http is only for "
      "127.0.0.0/8, ::1 and localhost)");
}

TEST_F(StreamTest, QuittingWhileAStreamWaitsEndsCleanly) {
  RawServer silent({kSseHead + sse_event("one")});
  Recorder<json> mine;
  {
    // A runtime of its own, so that shutting it down leaves the fixture's untouched. `mine` is
    // declared outside this block because the stream's emit refers to it and it must outlive the
    // runtime.
    runtime::Runtime own{2, 1};
    auto deps = stream_deps({}, silent.host());
    // Executor and emit are replaced; the client, the cancel flag and the list of running streams
    // remain the fixture's.
    deps.executor = own.executor();
    deps.emit = [&mine](const json& payload) { mine.add(payload); };
    commands::begin_stream(deps, "x", "held", "q");
    // The first piece shows that the stream is running, so the shutdown meets it while it waits
    // for the next one.
    ASSERT_TRUE(mine.wait_until([](const std::vector<json>& all) { return !all.empty(); }));
    own.shutdown();  // what the orderly exit does; the stream's waits are dropped
  }
  // Nothing came after the piece, and the connection was let go.
  EXPECT_EQ(mine.items(), std::vector<json>{LlmChunkPayload::piece("q", "one")});
  // Waits up to about 30 s for the server to see the connection end, which shows that the dropped
  // stream did not keep its socket.
  EXPECT_TRUE(silent.wait_served(1));
}

}  // namespace
}  // namespace lexorin::testing
