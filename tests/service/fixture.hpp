// The fake service on 127.0.0.1 (an ephemeral port) with a small identity
// provider beside it, a runtime, and helpers to run tasks and collect events.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "auth/auth_state.hpp"
#include "commands/service_calls.hpp"
#include "runtime/runtime.hpp"
#include "service_api.hpp"

namespace lexorin::testing {

using namespace std::chrono_literals;

// A whole answer in one piece.
inline devservice::Reply json_reply(int status, std::string body,
                                    std::vector<std::pair<std::string, std::string>> headers = {}) {
  return devservice::Reply{status, std::move(headers), {devservice::Piece{std::move(body)}}};
}

// A failure's text against a table's expectation: the whole text, or, when the expectation ends in
// ": ", its beginning followed by a reason.
inline ::testing::AssertionResult error_matches(const std::string& error, const std::string& expected) {
  const bool prefix = expected.ends_with(": ");
  if (prefix ? error.starts_with(expected) && error.size() > expected.size() : error == expected)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "the error \"" << error << "\" where " << (prefix ? "a reason after " : "") << "\"" << expected
         << "\" was expected";
}

// Guards against a hang; never a measure of speed.
inline constexpr auto kBound = 30s;

template <class T>
T run_task(runtime::Runtime& rt, runtime::Task<T> task) {
  auto future = asio::co_spawn(rt.executor(), std::move(task), asio::use_future);
  if (future.wait_for(kBound) != std::future_status::ready) {
    ADD_FAILURE() << "task did not finish";
    std::abort();
  }
  return future.get();
}

// Events (names or payloads) as they were emitted, from any thread.
template <class T>
class Recorder {
 public:
  void add(T value) {
    std::lock_guard lock(mutex_);
    items_.push_back(std::move(value));
    changed_.notify_all();
  }
  template <class Pred>
  bool wait_until(Pred pred) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kBound, [&] { return pred(items_); });
  }
  std::vector<T> items() const {
    std::lock_guard lock(mutex_);
    return items_;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<T> items_;
};

// Refresh tokens the identity provider accepts; each refresh hands out this access token.
inline constexpr const char* kGoodRefresh = "refresh-good";
inline constexpr const char* kRotatedRefresh = "refresh-rotated";
inline constexpr const char* kFreshAccess = "access-fresh";
// A refresh token whose refresh meets the identity provider down (503).
inline constexpr const char* kOutageRefresh = "refresh-during-outage";

class ServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    api.install(server);
    server.Post("/oauth/token", [this](const httplib::Request& req, httplib::Response& res) {
      ++refreshes;
      const auto body = nlohmann::json::parse(req.body, nullptr, false);
      const auto token = body.is_object() ? body.value("refresh_token", std::string()) : std::string();
      if (token == kGoodRefresh || token == kRotatedRefresh) {
        res.set_content(
            nlohmann::json{{"access_token", kFreshAccess}, {"refresh_token", kRotatedRefresh}}.dump(),
            "application/json");
      } else if (token == kOutageRefresh) {
        res.status = 503;
        res.set_content("down for maintenance", "text/plain");
      } else {
        res.status = 400;
        res.set_content(R"({"error":"invalid_grant"})", "application/json");
      }
    });
    port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    listener = std::thread([this] { server.listen_after_bind(); });
    // A stop before the listener runs is ignored by the server, and the join
    // in TearDown would then wait for ever: a quick test must not get there first.
    for (int i = 0; i < 3000 && !server.is_running(); ++i) std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(server.is_running());
    host = "http://127.0.0.1:" + std::to_string(port);
    auth::Endpoints endpoints = auth::compiled_endpoints();
    endpoints.identity_provider = host;
    state = std::make_unique<auth::AuthState>(endpoints);
  }

  void TearDown() override {
    api.shut_down();
    server.stop();
    if (listener.joinable()) listener.join();
  }

  commands::ServiceDeps deps(std::string api_host = {}) {
    if (api_host.empty()) api_host = host;
    return commands::ServiceDeps{[api_host] { return api_host; }, state->provider(rt),
                                 [this](const std::string& event) {
                                   events.add(event);
                                   return std::expected<void, std::string>{};
                                 }};
  }

  // A port on 127.0.0.1 where nothing listens.
  static std::string closed_host() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    int p = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&addr), len) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
      p = ntohs(addr.sin_port);
    if (fd >= 0) ::close(fd);
    return "http://127.0.0.1:" + std::to_string(p);
  }

  runtime::Runtime rt{2, 8};
  httplib::Server server;
  devservice::ServiceApi api;
  std::thread listener;
  int port = 0;
  std::string host;
  std::unique_ptr<auth::AuthState> state;
  Recorder<std::string> events;
  std::atomic<int> refreshes{0};
};

}  // namespace lexorin::testing
