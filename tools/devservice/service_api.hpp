// The fake backend service: "/v1/actions", "/v1/flags", "/v1/analytics/track"
// and "/v1/run/{action}". Unscripted, it serves a small demo (three actions
// that stream word by word); tests script any answer per path and read back
// what it received.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace httplib {
class Server;
}

namespace lexorin::devservice {

// One piece of a scripted body, written and flushed on its own.
struct Piece {
  std::string bytes;
  std::chrono::milliseconds delay_before{0};
  bool wait_for_release = false;  // hold the body here until `release()` (bounded)
};

struct Reply {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::vector<Piece> body;         // more than one piece: sent chunked, piece by piece
  bool stall_before_head = false;  // wait for `release()` (bounded) before answering at all
};

struct Received {
  std::string method;
  std::string path;
  std::optional<std::string> authorization;
  std::optional<std::string> content_type;
  std::string body;
};

// "data: {"choices":[{"delta":{"content":…}}]}" and a blank line.
std::string sse_event(const std::string& content);

class ServiceApi {
 public:
  void install(httplib::Server& server);

  // Answers for a path, used in order; the last one repeats.
  void script(const std::string& path, std::vector<Reply> replies);
  // When set, every call but the analytics post must carry "Bearer <token>",
  // or it gets 401.
  void require_token(std::optional<std::string> token);
  // The same with a judge of the token, e.g. the identity provider's own list.
  void require_token_where(std::function<bool(const std::string& token)> accepted);
  // Ends every wait of `wait_for_release` and `stall_before_head`.
  void release();
  // Ends every wait for good (before the server stops).
  void shut_down();

  std::vector<Received> received(const std::string& path) const;
  // Waits (bounded) until `count` requests of that path arrived.
  bool wait_for(const std::string& path, std::size_t count, std::chrono::milliseconds bound) const;

  static constexpr std::chrono::seconds kLongestWait{20};

 private:
  std::optional<Reply> next_reply(const std::string& path);
  bool wait_release();
  void record(Received r);

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::map<std::string, std::vector<Reply>> scripts_;
  std::map<std::string, std::size_t> served_;
  std::vector<Received> received_;
  std::optional<std::string> token_;
  std::function<bool(const std::string&)> accepted_;
  std::size_t permits_ = 0;
  bool shut_down_ = false;
};

}  // namespace lexorin::devservice
