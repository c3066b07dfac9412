/*
 * Builds the shared part of the client and runs blocking requests on it, with helpers for headers,
 * path segments and status lines. Build starts libcurl once and prepares two share handles:
 * `share`, used by perform, pools connections, while `unpooled` serves transfers that have their
 * own multi handle. Copies of a Client point to the same Shared, so they use the same options,
 * caches and locks. A request that cannot be prepared comes back as an Outcome with an error,
 * without any network work.
 */
#include "http/client.hpp"

#include <curl/curl.h>
#include <strings.h>

#include <array>
#include <limits>
#include <mutex>

#include "handles/curl.hpp"
#include "http/easy.hpp"

namespace lexorin::http {

namespace {

using Share = handles::CurlShare;

std::expected<void, std::string> global_init() {
  // A function-local static is initialised once even when threads race to it. The result is kept,
  // so after a failure each later build fails with the same message.
  static const CURLcode code = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (code != CURLE_OK) return std::unexpected(std::string(curl_easy_strerror(code)));
  return {};
}

}  // namespace

struct Client::Shared {
  ClientOptions options;
  Share share;
  // For transfers driven by a multi handle: no shared connections, since each
  // multi handle watches the sockets of its own connections.
  Share unpooled;
  // One mutex for each kind of data curl can lock, indexed by curl's own constant. Both share
  // handles get the same Shared as user data and so use the same mutexes. Separate locks matter
  // because curl may hold one kind while taking another.
  std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;

  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
    static_cast<Shared*>(user)->locks[data].lock();
  }
  static void unlock(CURL*, curl_lock_data data, void* user) {
    static_cast<Shared*>(user)->locks[data].unlock();
  }
};

const ClientOptions& Client::options() const { return shared_->options; }

void* Client::unpooled_share() const { return shared_->unpooled.get(); }

const std::string* Head::first(std::string_view name) const {
  // The lengths are compared first because strncasecmp looks only at the given number of bytes:
  // without that test "Content" would match "Content-Type". The returned pointer refers into
  // `headers` and is valid only while that vector is unchanged.
  for (const auto& h : headers)
    if (h.name.size() == name.size() && strncasecmp(h.name.data(), name.data(), name.size()) == 0)
      return &h.value;
  return nullptr;
}

std::expected<Client, std::string> Client::build(ClientOptions options) {
  if (auto init = global_init(); !init) return std::unexpected(init.error());
  auto shared = std::make_shared<Shared>();
  shared->options = std::move(options);
  // Each option is set only while the earlier ones succeeded, so `rc` keeps the first failure for
  // the message. The locking callbacks go in before any data is shared, as curl calls them
  // whenever it touches shared data.
  const auto make_share = [&shared](Share& out, bool pool_connections) -> std::expected<void, std::string> {
    out.reset(curl_share_init());
    if (!out) return std::unexpected(std::string("out of memory"));
    CURLSH* share = out.get();
    CURLSHcode rc = curl_share_setopt(share, CURLSHOPT_LOCKFUNC, &Shared::lock);
    if (rc == CURLSHE_OK) rc = curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, &Shared::unlock);
    // A plain pointer is enough because the Shared is heap-allocated and owns both share handles;
    // its address does not change when the Client is copied.
    if (rc == CURLSHE_OK) rc = curl_share_setopt(share, CURLSHOPT_USERDATA, shared.get());
    if (rc == CURLSHE_OK && pool_connections)
      rc = curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
    if (rc == CURLSHE_OK) rc = curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    if (rc == CURLSHE_OK) rc = curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    if (rc != CURLSHE_OK) return std::unexpected(std::string(curl_share_strerror(rc)));
    return {};
  };
  if (auto made = make_share(shared->share, true); !made) return std::unexpected(made.error());
  if (auto made = make_share(shared->unpooled, false); !made) return std::unexpected(made.error());
  return Client(std::move(shared));
}

Outcome Client::perform(const Request& request, const OnHead& on_head, const OnData& on_data) const {
  detail::Transfer transfer;
  // The transfer borrows the callbacks by address, which holds because this call does not return
  // before curl has finished with them.
  transfer.on_head = &on_head;
  transfer.on_data = &on_data;
  if (auto refused = detail::prepare(transfer, request, shared_->options, shared_->share.get())) {
    Outcome outcome;
    outcome.error = std::move(refused);
    return outcome;
  }
  return detail::outcome_of(transfer, curl_easy_perform(transfer.easy.get()));
}

std::optional<std::string> escape_path_segment(std::string_view value) {
  // Curl leaves dots as they are, so these two segments are written out by hand; otherwise a URL
  // parser would take them as steps within the path.
  if (value == ".") return "%2E";
  if (value == "..") return "%2E%2E";
  // Handled apart because curl_easy_escape takes a length of 0 as a request to measure the text
  // with strlen, and a string_view need not end in a null byte.
  if (value.empty()) return std::string();
  // Curl takes the length as an int, so a longer value is refused before the cast could change it.
  // As an example of the normal case, "a/b c" becomes "a%2Fb%20c".
  if (value.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return std::nullopt;
  const handles::CurlText escaped(curl_easy_escape(nullptr, value.data(), static_cast<int>(value.size())));
  if (!escaped) return std::nullopt;
  return std::string(escaped.get());
}

bool valid_header_value(std::string_view value) {
  // Read as unsigned so that bytes from 0x80 up, as in UTF-8 text, are not negative and pass. A
  // value with a line break fails at the 0x0D or 0x0A byte; an empty value is accepted.
  for (const unsigned char c : value)
    if ((c < 0x20 && c != '\t') || c == 0x7F) return false;
  return true;
}

std::string status_text(long status) {
  struct Phrase {
    long code;
    const char* text;
  };
  static constexpr Phrase kPhrases[] = {
      {100, "Continue"},
      {101, "Switching Protocols"},
      {102, "Processing"},
      {103, "Early Hints"},
      {200, "OK"},
      {201, "Created"},
      {202, "Accepted"},
      {203, "Non-Authoritative Information"},
      {204, "No Content"},
      {205, "Reset Content"},
      {206, "Partial Content"},
      {207, "Multi-Status"},
      {208, "Already Reported"},
      {226, "IM Used"},
      {300, "Multiple Choices"},
      {301, "Moved Permanently"},
      {302, "Found"},
      {303, "See Other"},
      {304, "Not Modified"},
      {305, "Use Proxy"},
      {307, "Temporary Redirect"},
      {308, "Permanent Redirect"},
      {400, "Bad Request"},
      {401, "Unauthorized"},
      {402, "Payment Required"},
      {403, "Forbidden"},
      {404, "Not Found"},
      {405, "Method Not Allowed"},
      {406, "Not Acceptable"},
      {407, "Proxy Authentication Required"},
      {408, "Request Timeout"},
      {409, "Conflict"},
      {410, "Gone"},
      {411, "Length Required"},
      {412, "Precondition Failed"},
      {413, "Payload Too Large"},
      {414, "URI Too Long"},
      {415, "Unsupported Media Type"},
      {416, "Range Not Satisfiable"},
      {417, "Expectation Failed"},
      {418, "I'm a teapot"},
      {421, "Misdirected Request"},
      {422, "Unprocessable Entity"},
      {423, "Locked"},
      {424, "Failed Dependency"},
      {425, "Too Early"},
      {426, "Upgrade Required"},
      {428, "Precondition Required"},
      {429, "Too Many Requests"},
      {431, "Request Header Fields Too Large"},
      {451, "Unavailable For Legal Reasons"},
      {500, "Internal Server Error"},
      {501, "Not Implemented"},
      {502, "Bad Gateway"},
      {503, "Service Unavailable"},
      {504, "Gateway Timeout"},
      {505, "HTTP Version Not Supported"},
      {506, "Variant Also Negotiates"},
      {507, "Insufficient Storage"},
      {508, "Loop Detected"},
      {510, "Not Extended"},
      {511, "Network Authentication Required"},
  };
  // A plain search through the table; a code without an entry, such as 299, falls through and
  // gives just "299".
  for (const auto& p : kPhrases)
    if (p.code == status) return std::to_string(status) + " " + p.text;
  return std::to_string(status);
}

}  // namespace lexorin::http
