/*
 * Surrounds a sign-in with what it talks to: a browser that follows redirects, a raw TCP client, a
 * server that cuts its answers short, and a fixture with an identity server and an empty keychain
 * entry. An opener hands the authorize URL to another thread and returns at once, so the sign-in
 * can go on while the visit runs. The visits' futures wait under a mutex until join collects them,
 * and TearDown joins so that no visit outlives the test. Emitted events are gathered under a mutex
 * of their own.
 */
#include "fixture.hpp"

#include <curl/curl.h>
#include <sys/socket.h>

#include <asio.hpp>
#include <cctype>
#include <chrono>
#include <cstdlib>

#include "auth/keyring.hpp"

namespace lexorin::auth::testing {

namespace {

// libcurl takes any count other than the one it passed as a write error and ends the transfer.
std::size_t collect(char* data, std::size_t size, std::size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

// One GET without following redirects: status, body and the redirect target.
struct Fetch {
  long status = 0;
  std::string body, location, error;
};

// Redirects are not followed because libcurl does so only when asked. A failed transfer leaves
// status at 0 and puts the reason in error.
Fetch fetch(const std::string& url) {
  Fetch out;
  CURL* easy = curl_easy_init();
  char error[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &collect);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &out.body);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(easy, CURLOPT_TIMEOUT, 60L);
  // Fetches run on several threads, where libcurl must not use signals for its timeouts.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  if (const CURLcode rc = curl_easy_perform(easy); rc != CURLE_OK) {
    out.error = error[0] ? error : curl_easy_strerror(rc);
  } else {
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &out.status);
    char* location = nullptr;
    curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &location);
    // The string belongs to the curl handle, so it is copied before the cleanup frees it.
    if (location) out.location = location;
  }
  curl_easy_cleanup(easy);
  return out;
}

}  // namespace

std::string query_value(const std::string& url, const std::string& key) {
  const auto start = url.find(key + "=");
  if (start == std::string::npos) return "";
  const auto from = start + key.size() + 1;
  // Without a following "&" the count becomes huge and substr takes the rest of the URL. The value
  // stays percent-encoded.
  return url.substr(from, url.find('&', from) - from);
}

namespace {

// The value of a Content-Length header in a request head, 0 when there is none.
std::size_t content_length(std::string head) {
  // Header names are case-insensitive, so the whole head is lowered before the search.
  for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const auto at = head.find("\r\ncontent-length:");
  if (at == std::string::npos) return 0;
  // 17 is the length of the searched text, line break included; strtoul skips the space before the
  // digits.
  return std::strtoul(head.c_str() + at + 17, nullptr, 10);
}

}  // namespace

// Port 0 lets the system pick a free port, which base reads back. The first accept is queued
// before the thread starts, since run returns at once when it has no work.
CutShortServer::CutShortServer(long status)
    : status_(status), acceptor_(io_, {asio::ip::make_address_v4("127.0.0.1"), 0}) {
  accept_next();
  thread_ = std::thread([this] { io_.run(); });
}

CutShortServer::~CutShortServer() {
  // Without the stop, the join would wait on the pending accept.
  io_.stop();
  thread_.join();
}

std::string CutShortServer::base() const {
  return "http://127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port());
}

void CutShortServer::accept_next() {
  // Past the limit no accept is queued, so run has no work left and the thread ends.
  if (++served_ > 20) return;  // bounded: a few requests per test
  acceptor_.async_accept([this](asio::error_code ec, asio::ip::tcp::socket socket) {
    if (ec) return;
    // Read the whole request first, so that closing sends a plain end of stream.
    timeval tv{5, 0};
    setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    std::string request;
    char buf[4096];
    for (;;) {
      const std::size_t n = socket.read_some(asio::buffer(buf), ec);
      if (ec) break;
      request.append(buf, n);
      const auto end = request.find("\r\n\r\n");
      // The 4 is the blank line after the head: with end at 80 and a Content-Length of 20, reading
      // goes on until 104 bytes are there.
      if (end != std::string::npos && request.size() >= end + 4 + content_length(request.substr(0, end)))
        break;
    }
    // The head promises 100 bytes but only 23 follow, so the client sees the body break off inside
    // the token.
    const std::string answer = "HTTP/1.1 " + std::to_string(status_) +
                               " Scripted\r\nContent-Type: application/json\r\nContent-Length: 100\r\n"
                               "Connection: close\r\n\r\n{\"access_token\":\"at-cut";
    asio::write(socket, asio::buffer(answer), ec);
    socket.shutdown(asio::ip::tcp::socket::shutdown_both, ec);
    socket.close(ec);
    accept_next();
  });
}

// Follows at most ten hops and keeps the result of the last one. A failed fetch has status 0 and
// so ends the visit too.
Visit FakeBrowser::visit(std::string url) {
  Visit v;
  if (rewrite_authorize) url = rewrite_authorize(url);
  for (int hop = 0; hop < 10; ++hop) {
    // Rewritten before it is recorded, so urls lists what was really requested.
    if (url.starts_with("http://127.0.0.1:12649") && rewrite_callback) url = rewrite_callback(url);
    v.urls.push_back(url);
    const Fetch f = fetch(url);
    v.status = f.status;
    v.body = f.body;
    v.error = f.error;
    if (f.status < 300 || f.status > 399 || f.location.empty()) break;
    url = f.location;
  }
  return v;
}

void FakeBrowser::start(std::string url) {
  std::lock_guard lock(mutex_);
  // The future must be kept: one from std::async waits in its destructor, so dropping it here
  // would block the caller until the visit ends.
  visits_.push_back(std::async(std::launch::async, [this, url = std::move(url)] { return visit(url); }));
}

Opener FakeBrowser::opener() {
  return [this](const std::string& url) -> std::expected<void, std::string> {
    {
      std::lock_guard lock(mutex_);
      opened_.push_back(url);
    }
    // start locks mutex_ itself, so the block above has to release it first.
    start(url);
    return {};
  };
}

// Records the URL it was given but visits the other one.
Opener FakeBrowser::opener_visiting(std::string other) {
  return [this, other = std::move(other)](const std::string& url) -> std::expected<void, std::string> {
    {
      std::lock_guard lock(mutex_);
      opened_.push_back(url);
    }
    start(other);
    return {};
  };
}

Visit FakeBrowser::join() {
  std::vector<std::future<Visit>> visits;
  {
    std::lock_guard lock(mutex_);
    // The futures are moved out under the lock and awaited without it, so start and opened stay
    // usable meanwhile. The result is that of the visit started last, or an empty Visit when there
    // was none.
    visits.swap(visits_);
  }
  Visit last;
  for (auto& v : visits) last = v.get();
  return last;
}

std::vector<std::string> FakeBrowser::opened() const {
  std::lock_guard lock(mutex_);
  return opened_;
}

std::string raw_exchange(const std::vector<std::string>& pieces, RawClient::End end,
                         std::chrono::milliseconds pause) {
  asio::io_context io;
  asio::ip::tcp::socket socket(io);
  socket.connect({asio::ip::make_address_v4("127.0.0.1"), kCallbackPort});
  // Sends each piece without waiting to merge it with the next, so that the listener can meet a
  // request in parts.
  socket.set_option(asio::ip::tcp::no_delay(true));
  if (end == RawClient::End::reset) {
    // A linger time of zero makes close send a reset instead of a normal end; none of the pieces
    // is sent in this case.
    socket.set_option(asio::socket_base::linger(true, 0));
    socket.close();
    return std::string();
  }
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) std::this_thread::sleep_for(pause);
    // The listener may close before taking all of a long request: a write error ends the sending.
    asio::error_code write_error;
    asio::write(socket, asio::buffer(pieces[i]), write_error);
    if (write_error) break;
  }
  asio::error_code ignored;
  // Closes the sending side only, so the answer can still be read.
  if (end == RawClient::End::close) socket.shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
  // Read until the listener closes; the listener's own bounds end this.
  timeval tv{30, 0};
  setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  std::string received;
  asio::error_code ec;
  char buf[4096];
  for (;;) {
    const std::size_t n = socket.read_some(asio::buffer(buf), ec);
    if (ec) break;
    received.append(buf, n);
  }
  return received;
}

// Stops at the callback address without requesting it, which leaves the test to deliver it in its
// own way.
std::string callback_url(const std::string& authorize_url) {
  std::string url = authorize_url;
  for (int hop = 0; hop < 10 && !url.starts_with("http://127.0.0.1:12649"); ++hop) url = fetch(url).location;
  return url;
}

Opener RawClient::opener() {
  return [this](const std::string& url) -> std::expected<void, std::string> {
    // The bytes are built before the thread starts; the exchange then runs in the background and
    // leaves its result in answer.
    answer = std::async(std::launch::async, [this, data = bytes(url)] { return raw_exchange({data}, end); });
    return {};
  };
}

void AuthFixture::SetUp() {
  idp.install(server.http(), server.base());
  server.start();
  endpoints = Endpoints{server.base(), devservice::IdentityOptions{}.client_id, server.base(),
                        devservice::IdentityOptions{}.audience};
  state = std::make_unique<AuthState>(endpoints);
  // An item left by an earlier test would look like a stored sign-in. The check below then proves
  // both that the entry is gone and that the keychain can be read.
  delete_from_keyring();
  ASSERT_EQ(keychain_item(), std::unexpected(std::string("NoEntry")))
      << "the tests need an unlocked keychain (run them under with-desktop --keyring)";
}

void AuthFixture::TearDown() { browser.join(); }

Emitter AuthFixture::emitter() {
  return [this](const std::string& event) -> std::expected<void, std::string> {
    std::lock_guard lock(events_mutex_);
    events_.push_back(event);
    return {};
  };
}

std::vector<std::string> AuthFixture::events() {
  std::lock_guard lock(events_mutex_);
  return events_;
}

void AuthFixture::clear_events() {
  std::lock_guard lock(events_mutex_);
  events_.clear();
}

std::expected<std::string, std::string> AuthFixture::keychain_item() { return load_from_keyring(); }

// A failed ASSERT leaves only this function; the calling test goes on.
void AuthFixture::store_keychain_item(const std::string& token) {
  auto entry = refresh_token_entry();
  ASSERT_TRUE(entry);
  auto stored = entry->set_password(token);
  ASSERT_TRUE(stored) << stored.error().message;
}

bool AuthFixture::port_is_free() {
  asio::io_context io;
  asio::ip::tcp::acceptor acceptor(io);
  asio::error_code ec;
  const asio::ip::tcp::endpoint address(asio::ip::make_address_v4("127.0.0.1"), kCallbackPort);
  acceptor.open(address.protocol(), ec);
  // Lets the bind succeed while old connections on the port are still in TIME_WAIT; a socket
  // listening there still makes it fail on Linux. The acceptor gives the port back on return.
  acceptor.set_option(asio::ip::tcp::acceptor::reuse_address(true), ec);
  acceptor.bind(address, ec);
  return !ec;
}

}  // namespace lexorin::auth::testing
