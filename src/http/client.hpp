// A small HTTP client on libcurl for the service calls and the sign-in: one request
// at a time per call of `perform`, the answer's head and body handed to the caller as
// they arrive. `perform` blocks; callers run it on the runtime's blocking pool.
// `AsyncTransfer` (async_transfer.hpp) runs a request without blocking a thread.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lexorin::http {

struct Header {
  std::string name;
  std::string value;  // as received, without the surrounding blanks
};

struct Head {
  long status = 0;
  std::vector<Header> headers;

  // The first header of that name (case-insensitive), if any.
  const std::string* first(std::string_view name) const;
};

struct Request {
  std::string method;  // "GET" or "POST"
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

enum class Flow { kContinue, kStop };

struct Outcome {
  // The head of the final answer arrived (and was handed to the caller).
  bool head_received = false;
  Head head;
  // A callback asked to stop; the transfer was ended on purpose.
  bool stopped = false;
  // The transfer failed; the client's description of the cause.
  std::optional<std::string> error;
};

struct ClientOptions {
  bool follow_redirects = false;
  long total_timeout_ms = 0;    // 0: no time-out of any kind
  long connect_timeout_ms = 0;  // 0: libcurl's own (300 s)
  // Ends a transfer that received nothing for this long; 0: never.
  long stall_timeout_ms = 0;
  // Only https, for the first request and for every redirect.
  bool https_only = false;
  // A file of certificates to trust instead of the system's; empty: the system's.
  std::string ca_file;
};

// Shares connections (and name lookups and TLS sessions) among its requests,
// also among requests running at once on different threads.
class Client {
 public:
  static std::expected<Client, std::string> build(ClientOptions options);

  using OnHead = std::function<Flow(const Head&)>;
  using OnData = std::function<Flow(std::string_view)>;

  // Sends the request and blocks until the transfer ends. `on_head` runs once
  // for the final answer's head (interim 1xx heads are skipped); `on_data`
  // runs for every piece of the body as the network delivers it.
  Outcome perform(const Request& request, const OnHead& on_head, const OnData& on_data) const;

  const ClientOptions& options() const;

 private:
  friend class AsyncTransfer;
  // Name lookups and TLS sessions without the connection pool (type-erased CURLSH*).
  void* unpooled_share() const;

  struct Shared;
  explicit Client(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
  std::shared_ptr<Shared> shared_;
};

// A header value is sent only when it holds no control characters (tab
// excepted), so that no value can end the header or start another one.
bool valid_header_value(std::string_view value);

// Why a request to `url` is not sent, if it is not: an address curl does not
// take, or plain http to anywhere but this computer (127.0.0.0/8, ::1,
// localhost). Every request of `Client` and `AsyncTransfer` passes this check.
std::optional<std::string> url_refusal(const std::string& url);

// `value` as one path segment: every byte but A-Z a-z 0-9 - . _ ~ is
// percent-encoded (curl's escape), and the segments "." and ".." are written
// %2E and %2E%2E, so that no slash, query, fragment or dot-segment can come of
// it. Nothing when curl cannot escape it (no memory, or more than INT_MAX bytes).
std::optional<std::string> escape_path_segment(std::string_view value);

// "404 Not Found": the code, a space and the standard reason phrase; the code
// alone when no standard phrase exists.
std::string status_text(long status);

}  // namespace lexorin::http
