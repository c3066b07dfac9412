// Sign-in against the fake identity provider on 127.0.0.1, with a browser
// stand-in that follows redirects like a browser does.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "auth/auth_state.hpp"
#include "auth/login.hpp"
#include "identity.hpp"
#include "runtime/runtime.hpp"
#include "server.hpp"

namespace lexorin::auth::testing {

// What one simulated browser visit ended with.
struct Visit {
  std::vector<std::string> urls;  // every URL fetched, in order
  long status = 0;                // of the last fetch; 0 when it got no answer
  std::string body;               // of the last fetch
  std::string error;              // transfer error of the last fetch
};

// Follows redirects one by one (at most 10), like a browser tab.
class FakeBrowser {
 public:
  ~FakeBrowser() { join(); }
  // Rewrites the URL of the redirect to the loopback listener before it is fetched.
  std::function<std::string(std::string)> rewrite_callback;
  // Rewrites the authorize URL before it is fetched.
  std::function<std::string(std::string)> rewrite_authorize;

  // An opener that starts a visit on a thread of its own and returns at once.
  Opener opener();
  Opener opener_visiting(std::string url);  // ignores the URL it is given
  void start(std::string url);
  Visit visit(std::string url);
  // Waits for the started visits and returns the last one.
  Visit join();
  std::vector<std::string> opened() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> opened_;
  std::vector<std::future<Visit>> visits_;
};

// Sends raw bytes to the callback listener once the opener is called, and
// reads the answer until the listener closes the connection.
struct RawClient {
  enum class End { close, reset, stay_silent };
  std::function<std::string(const std::string& authorize_url)> bytes;
  End end = End::close;
  std::future<std::string> answer;
  Opener opener();
};

std::string query_value(const std::string& url, const std::string& key);

// Sends `pieces` to the callback listener as separate TCP segments, `pause` apart,
// ends as `end` says and returns what the listener answered until it closed.
std::string raw_exchange(const std::vector<std::string>& pieces, RawClient::End end,
                         std::chrono::milliseconds pause = std::chrono::milliseconds(0));

// Follows the authorize URL through the fake provider like a browser, and returns
// the callback URL it ends at on the listener, without fetching it.
std::string callback_url(const std::string& authorize_url);

// Answers every request on 127.0.0.1 with `status` and a head that promises a
// longer body than it sends, then closes the connection.
class CutShortServer {
 public:
  explicit CutShortServer(long status);
  ~CutShortServer();
  CutShortServer(const CutShortServer&) = delete;
  CutShortServer& operator=(const CutShortServer&) = delete;
  std::string base() const;

 private:
  void accept_next();
  long status_;
  asio::io_context io_;
  asio::ip::tcp::acceptor acceptor_;
  int served_ = 0;
  std::thread thread_;
};

class AuthFixture : public ::testing::Test {
 public:
  void SetUp() override;
  void TearDown() override;

  Provider provider() { return Provider{endpoints, runtime.blocking_pool().get_executor()}; }
  Emitter emitter();
  std::vector<std::string> events();
  void clear_events();

  template <class T>
  T run(runtime::Task<T> task) {
    return asio::co_spawn(runtime.executor(), std::move(task), asio::use_future).get();
  }
  template <class T>
  std::future<T> start(runtime::Task<T> task) {
    return asio::co_spawn(runtime.executor(), std::move(task), asio::use_future);
  }

  // The stored keychain item, or the failure's short name.
  static std::expected<std::string, std::string> keychain_item();
  static void store_keychain_item(const std::string& token);
  static bool port_is_free();

  runtime::Runtime runtime{4, 8};
  devservice::Identity idp{devservice::IdentityOptions{}};
  devservice::Server server;
  Endpoints endpoints;
  std::unique_ptr<AuthState> state;
  FakeBrowser browser;

 private:
  std::mutex events_mutex_;
  std::vector<std::string> events_;
};

// An error text as a table row expects it: exactly, or, when the row ends in "…", starting with the rest.
inline ::testing::AssertionResult error_matches(const std::string& seen, const std::string& expected) {
  const std::string_view ellipsis = "…";
  const bool prefix = expected.ends_with(ellipsis);
  const std::string wanted = prefix ? expected.substr(0, expected.size() - ellipsis.size()) : expected;
  if (prefix ? seen.starts_with(wanted) : seen == wanted) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "error \"" << seen << "\" does not match \"" << expected << "\"";
}

}  // namespace lexorin::auth::testing
