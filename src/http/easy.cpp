#include "http/easy.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <strings.h>

#include <algorithm>

namespace lexorin::http::detail {

namespace {

using Url = handles::CurlUrl;

// True for 127.0.0.0/8, ::1 and "localhost": traffic that never leaves this computer.
bool is_loopback_host(std::string host) {
  if (strcasecmp(host.c_str(), "localhost") == 0) return true;
  in_addr v4{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  in6_addr v6{};
  return inet_pton(AF_INET6, host.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

std::optional<std::string> url_part(CURLU* url, CURLUPart part, std::string& out) {
  char* raw = nullptr;
  const CURLUcode code = curl_url_get(url, part, &raw, 0);
  const handles::CurlText value(raw);
  if (code != CURLUE_OK) return std::string("URL rejected: ") + curl_url_strerror(code);
  out = value.get();
  return std::nullopt;
}

std::optional<std::string> refusal_of(const std::string& url) {
  const Url parsed(curl_url());
  if (!parsed) return "out of memory";
  // An address must name its scheme. curl would otherwise guess plain "http" for
  // "host:port/path" and send the request, bearer token included, unencrypted.
  const CURLUcode code = curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0);
  if (code != CURLUE_OK) return std::string("URL rejected: ") + curl_url_strerror(code);
  std::string scheme;
  std::string host;
  if (auto error = url_part(parsed.get(), CURLUPART_SCHEME, scheme)) return error;
  if (auto error = url_part(parsed.get(), CURLUPART_HOST, host)) return error;
  // Tokens and texts must not cross a network in clear.
  if (scheme == "http" && !is_loopback_host(host))
    return "plain http refused for " + host +
           ": use https (plain http is only for 127.0.0.0/8, ::1 and localhost)";
  return std::nullopt;
}

// The latest answer's status and headers (no 1xx, no trailers), as libcurl parsed them.
Head head_of(CURL* easy) {
  Head head;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &head.status);
  curl_header* previous = nullptr;
  while (curl_header* header = curl_easy_nextheader(easy, CURLH_HEADER, -1, previous)) {
    head.headers.push_back(Header{header->name, header->value});
    previous = header;
  }
  return head;
}

bool is_blank_line(std::string_view line) {
  return line.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

size_t on_header_line(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  ++t->activity;
  // Only the empty line that ends a head matters here: libcurl has read the lines before it.
  if (!is_blank_line(std::string_view(data, n))) return n;
  t->head = head_of(t->easy.get());
  if (t->head.status >= 100 && t->head.status < 200) return n;  // interim answer
  const long s = t->head.status;
  if (t->following && (s == 301 || s == 302 || s == 303 || s == 307 || s == 308) && t->head.first("Location"))
    return n;
  t->head_done = true;
  if ((*t->on_head)(t->head) == Flow::kStop) {
    t->stopped = true;
    return 0;
  }
  return n;
}

size_t on_body_piece(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  ++t->activity;
  if ((*t->on_data)(std::string_view(data, n)) == Flow::kStop) {
    t->stopped = true;
    return CURL_WRITEFUNC_ERROR;
  }
  return n;
}

}  // namespace

std::optional<std::string> prepare(Transfer& t, const Request& request, const ClientOptions& options,
                                   CURLSH* share) {
  t.easy.reset(curl_easy_init());
  if (!t.easy) return "out of memory";
  if (auto error = refusal_of(request.url)) return error;
  for (const auto& [name, value] : request.headers)
    if (!valid_header_value(value)) return "invalid value of header " + name;

  auto append = [&t](const std::string& line) {
    curl_slist* next = curl_slist_append(t.headers.get(), line.c_str());
    if (next) {
      (void)t.headers.release();
      t.headers.reset(next);
    }
    return next != nullptr;
  };
  for (const auto& [name, value] : request.headers)
    if (!append(name + ": " + value)) return "out of memory";
  // curl would otherwise ask for "100 Continue" before larger bodies and wait for it.
  if (request.method == "POST" && !append("Expect:")) return "out of memory";

  t.following = options.follow_redirects;
  CURL* e = t.easy.get();
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.error_buffer.data());
  curl_easy_setopt(e, CURLOPT_SHARE, share);
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
  // Only the web: a service address must never read local files or reach other protocols.
  const char* protocols = options.https_only ? "https" : "http,https";
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, protocols);
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
  if (!options.ca_file.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, options.ca_file.c_str());
  if (options.stall_timeout_ms > 0) {
    // Less than one byte a second for the whole period counts as stalled.
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, std::max(1L, options.stall_timeout_ms / 1000));
  }
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, options.follow_redirects ? 1L : 0L);
  if (options.follow_redirects) {
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
    // A POST answered by 301, 302 or 303 is sent again as a GET, as browsers do.
    curl_easy_setopt(e, CURLOPT_POSTREDIR, 0L);
  }
  curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, options.total_timeout_ms);
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, options.connect_timeout_ms);
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headers.get());
  if (request.method == "POST") {
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, request.body.data());
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
  } else if (request.method != "GET") {
    curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &on_header_line);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &on_body_piece);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
  return std::nullopt;
}

Outcome outcome_of(Transfer& t, CURLcode code) {
  Outcome outcome;
  outcome.head_received = t.head_done;
  outcome.head = std::move(t.head);
  outcome.stopped = t.stopped;
  if (code != CURLE_OK && !t.stopped)
    outcome.error = t.error_buffer[0] != '\0' ? std::string(t.error_buffer.data()) : curl_easy_strerror(code);
  return outcome;
}

}  // namespace lexorin::http::detail

namespace lexorin::http {

std::optional<std::string> url_refusal(const std::string& url) { return detail::refusal_of(url); }

}  // namespace lexorin::http
