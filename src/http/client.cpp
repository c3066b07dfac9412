#include "http/client.hpp"

#include <curl/curl.h>
#include <strings.h>

#include <algorithm>
#include <array>
#include <mutex>

namespace lexorin::http {

namespace {

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ShareDeleter {
  void operator()(CURLSH* share) const { curl_share_cleanup(share); }
};
struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;
using Url = std::unique_ptr<CURLU, UrlDeleter>;
using Share = std::unique_ptr<CURLSH, ShareDeleter>;
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

std::expected<void, std::string> global_init() {
  static const CURLcode code = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (code != CURLE_OK) return std::unexpected(std::string(curl_easy_strerror(code)));
  return {};
}

// An address must name its scheme. curl would otherwise guess plain "http" for
// "host:port/path" and send the request, bearer token included, unencrypted.
std::optional<std::string> url_error(const std::string& url) {
  const Url parsed(curl_url());
  if (!parsed) return "out of memory";
  const CURLUcode code = curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0);
  if (code != CURLUE_OK) return std::string("URL rejected: ") + curl_url_strerror(code);
  return std::nullopt;
}

std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

// One transfer's working state, reached from curl's callbacks.
struct Transfer {
  const Client::OnHead* on_head;
  const Client::OnData* on_data;
  bool following;  // redirects are followed: their heads are not the answer's
  Head head;
  bool head_done = false;
  bool stopped = false;
};

size_t on_header_line(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  const std::string_view line(data, n);
  if (line.starts_with("HTTP/")) {
    // A new status line: an interim answer or the final one; start afresh.
    t->head = Head{};
    const auto space = line.find(' ');
    if (space != std::string_view::npos && space + 4 <= line.size()) {
      long status = 0;
      for (size_t i = space + 1; i < space + 4; ++i) {
        const char c = line[i];
        if (c < '0' || c > '9') return 0;
        status = status * 10 + (c - '0');
      }
      t->head.status = status;
    }
    return n;
  }
  if (trim_blanks(line).empty()) {
    if (t->head.status >= 100 && t->head.status < 200) return n;  // interim answer
    const long s = t->head.status;
    if (t->following && (s == 301 || s == 302 || s == 303 || s == 307 || s == 308) &&
        t->head.first("Location"))
      return n;
    t->head_done = true;
    if ((*t->on_head)(t->head) == Flow::kStop) {
      t->stopped = true;
      return 0;
    }
    return n;
  }
  const auto colon = line.find(':');
  if (colon == std::string_view::npos) return n;
  t->head.headers.push_back(Header{std::string(trim_blanks(line.substr(0, colon))),
                                   std::string(trim_blanks(line.substr(colon + 1)))});
  return n;
}

size_t on_body_piece(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  if ((*t->on_data)(std::string_view(data, n)) == Flow::kStop) {
    t->stopped = true;
    return CURL_WRITEFUNC_ERROR;
  }
  return n;
}

}  // namespace

struct Client::Shared {
  ClientOptions options;
  Share share;
  std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;

  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
    static_cast<Shared*>(user)->locks[data].lock();
  }
  static void unlock(CURL*, curl_lock_data data, void* user) {
    static_cast<Shared*>(user)->locks[data].unlock();
  }
};

const ClientOptions& Client::options() const { return shared_->options; }

const std::string* Head::first(std::string_view name) const {
  for (const auto& h : headers)
    if (h.name.size() == name.size() && strncasecmp(h.name.data(), name.data(), name.size()) == 0)
      return &h.value;
  return nullptr;
}

std::expected<Client, std::string> Client::build(ClientOptions options) {
  if (auto init = global_init(); !init) return std::unexpected(init.error());
  auto shared = std::make_shared<Shared>();
  shared->options = options;
  shared->share.reset(curl_share_init());
  if (!shared->share) return std::unexpected(std::string("out of memory"));
  CURLSH* share = shared->share.get();
  CURLSHcode rc = curl_share_setopt(share, CURLSHOPT_LOCKFUNC, &Shared::lock);
  if (rc == CURLSHE_OK) rc = curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, &Shared::unlock);
  if (rc == CURLSHE_OK) rc = curl_share_setopt(share, CURLSHOPT_USERDATA, shared.get());
  if (rc == CURLSHE_OK) rc = curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
  if (rc == CURLSHE_OK) rc = curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
  if (rc == CURLSHE_OK) rc = curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
  if (rc != CURLSHE_OK) return std::unexpected(std::string(curl_share_strerror(rc)));
  return Client(std::move(shared));
}

Outcome Client::perform(const Request& request, const OnHead& on_head, const OnData& on_data) const {
  Outcome outcome;
  Easy easy(curl_easy_init());
  if (!easy) {
    outcome.error = "out of memory";
    return outcome;
  }
  if (auto error = url_error(request.url)) {
    outcome.error = std::move(error);
    return outcome;
  }
  for (const auto& [name, value] : request.headers) {
    if (!valid_header_value(value)) {
      outcome.error = "invalid value of header " + name;
      return outcome;
    }
  }

  Slist headers;
  auto append = [&headers](const std::string& line) {
    curl_slist* next = curl_slist_append(headers.get(), line.c_str());
    if (next) {
      (void)headers.release();
      headers.reset(next);
    }
    return next != nullptr;
  };
  for (const auto& [name, value] : request.headers)
    if (!append(name + ": " + value)) {
      outcome.error = "out of memory";
      return outcome;
    }
  // curl would otherwise ask for "100 Continue" before larger bodies and wait for it.
  if (request.method == "POST" && !append("Expect:")) {
    outcome.error = "out of memory";
    return outcome;
  }

  Transfer transfer{&on_head, &on_data, shared_->options.follow_redirects};
  std::array<char, CURL_ERROR_SIZE> error_buffer{};
  CURL* e = easy.get();
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, error_buffer.data());
  curl_easy_setopt(e, CURLOPT_SHARE, shared_->share.get());
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
  // Only the web: a service address must never read local files or reach other protocols.
  const char* protocols = shared_->options.https_only ? "https" : "http,https";
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, protocols);
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
  if (!shared_->options.ca_file.empty())
    curl_easy_setopt(e, CURLOPT_CAINFO, shared_->options.ca_file.c_str());
  if (shared_->options.stall_timeout_ms > 0) {
    // Less than one byte a second for the whole period counts as stalled.
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, std::max(1L, shared_->options.stall_timeout_ms / 1000));
  }
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, shared_->options.follow_redirects ? 1L : 0L);
  if (shared_->options.follow_redirects) {
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
    // A POST answered by 301, 302 or 303 is sent again as a GET, as browsers do.
    curl_easy_setopt(e, CURLOPT_POSTREDIR, 0L);
  }
  curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, shared_->options.total_timeout_ms);
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, shared_->options.connect_timeout_ms);
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());
  if (request.method == "POST") {
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, request.body.data());
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
  } else if (request.method != "GET") {
    curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &on_header_line);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &on_body_piece);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &transfer);

  const CURLcode code = curl_easy_perform(e);
  outcome.head_received = transfer.head_done;
  outcome.head = std::move(transfer.head);
  outcome.stopped = transfer.stopped;
  if (code != CURLE_OK && !transfer.stopped) {
    outcome.error = error_buffer[0] != '\0' ? std::string(error_buffer.data()) : curl_easy_strerror(code);
  }
  return outcome;
}

bool valid_header_value(std::string_view value) {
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
  for (const auto& p : kPhrases)
    if (p.code == status) return std::to_string(status) + " " + p.text;
  return std::to_string(status);
}

}  // namespace lexorin::http
