// Browser sign-in against the fake identity provider.
#include <nlohmann/json.hpp>

#include "auth/callback_listener.hpp"
#include "commands/sign_in.hpp"
#include "fixture.hpp"

namespace lexorin::auth::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

class Login : public AuthFixture {
 protected:
  LoginResult attempt(Opener opener, Provider p) {
    auto [sender, receiver] = runtime::watch_channel<std::monostate>();
    auto result = run(perform_login_with_open(std::move(receiver), std::move(opener), std::move(p)));
    return result;
  }
  LoginResult attempt(Opener opener) { return attempt(std::move(opener), provider()); }
  // One attempt whose tab is the fake browser, started by the opener once `before_tab` has run. The
  // attempt must end within `bound` of the tab's start; otherwise it is cancelled and the test fails.
  LoginResult attempt_within(std::chrono::milliseconds bound, const std::function<void()>& before_tab = {}) {
    auto [sender, receiver] = runtime::watch_channel<std::monostate>();
    std::promise<std::chrono::steady_clock::time_point> tab_started;
    auto started = tab_started.get_future();
    const Opener opener = [&](const std::string& url) -> std::expected<void, std::string> {
      if (before_tab) before_tab();
      tab_started.set_value(std::chrono::steady_clock::now());
      browser.start(url);
      return {};
    };
    auto pending = start(perform_login_with_open(std::move(receiver), opener, provider()));
    if (started.wait_for(std::chrono::seconds(10)) == std::future_status::ready &&
        pending.wait_until(started.get() + bound) != std::future_status::ready) {
      ADD_FAILURE() << "the attempt did not end within " << bound.count() << " ms of the tab's start";
      sender.send({});
    }
    return pending.get();
  }
  commands::LoginDeps deps(Opener opener) { return {provider(), std::move(opener), emitter()}; }
};

std::string replace(std::string text, const std::string& from, const std::string& to) {
  if (auto at = text.find(from); at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST_F(Login, CommandSignsInStoresTokensAndAnnouncesIt) {
  ::testing::internal::CaptureStderr();
  auto result = run(commands::login_with(*state, deps(browser.opener())));
  const std::string log = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(*result, nullptr);
  EXPECT_EQ(events(), std::vector<std::string>{"auth-changed"});
  EXPECT_THAT(state->get_token().value_or(""), StartsWith("at-"));
  const auto refresh = state->get_refresh_token();
  ASSERT_TRUE(refresh);
  EXPECT_EQ(keychain_item(), *refresh);
  EXPECT_EQ(log, "");

  // The tab landed on the confirmation page through the 303.
  const Visit visit = browser.join();
  EXPECT_EQ(visit.status, 200);
  EXPECT_EQ(visit.urls.back(), server.base() + "/authenticated");
  EXPECT_EQ(idp.authenticated_count(), 1);
  // The exchange sent the five members in order.
  const auto bodies = idp.token_request_bodies();
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_THAT(bodies[0], StartsWith(R"({"client_id":")"));
  EXPECT_THAT(bodies[0], HasSubstr(R"(","grant_type":"authorization_code","redirect_uri":")" + server.base() +
                                   R"(/auth-forward"})"));
  // The slot is empty again and the port is free.
  EXPECT_FALSE(run([&]() -> runtime::Task<bool> {
    co_return (co_await state->login_cancel().lock())->pair.has_value();
  }()));
  EXPECT_TRUE(port_is_free());
}

TEST_F(Login, WithoutRefreshTokenWarnsAndKeepsTheStoredOne) {
  state->set_refresh_token("rt-earlier");
  store_keychain_item("rt-earlier");
  idp.fail_next_token(devservice::TokenFailure::no_refresh);
  ::testing::internal::CaptureStderr();
  auto result = run(commands::login_with(*state, deps(browser.opener())));
  const std::string log = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(
      log,
      "[auth] login: the identity provider did not return a refresh_token — check that offline access is "
      "allowed for this client and that offline_access scope is granted\n");
  EXPECT_EQ(events(), std::vector<std::string>{"auth-changed"});
  EXPECT_TRUE(state->get_token());
  EXPECT_EQ(state->get_refresh_token(), "rt-earlier");
  EXPECT_EQ(keychain_item(), "rt-earlier");
}

// Every way an attempt can end after the browser has come back.
TEST_F(Login, FailureRowsWithTheBrowsersAnswer) {
  struct Row {
    const char* name;
    std::function<void(Login&)> arrange;
    std::string error;  // exact, or a prefix when it ends in "…"
    long status;
    std::string page;  // text the page must contain
  };
  const auto rewrite = [](std::function<std::string(std::string)> f) {
    return [f = std::move(f)](Login& t) { t.browser.rewrite_callback = f; };
  };
  const Row rows[] = {
      {"provider error with description",
       [](Login& t) { t.idp.deny_next_authorize("access_denied", "User said no"); },
       "Login failed: access_denied — User said no", 400, "<p>You can close this tab.</p>"},
      {"provider error without description",
       [](Login& t) { t.idp.deny_next_authorize("access_denied", std::nullopt); },
       "Login failed: access_denied — ", 400, "<p>You can close this tab.</p>"},
      {"no code", rewrite([](std::string u) { return replace(std::move(u), "code=", "cod="); }),
       "No code in callback", 400, "No authorization code received"},
      {"exchange rejected", [](Login& t) { t.idp.fail_next_token(devservice::TokenFailure::rejected); },
       R"(Token exchange error: {"error":"invalid_grant","error_description":"scripted rejection"})", 400,
       "Token exchange returned an error"},
      {"exchange answer not JSON",
       [](Login& t) { t.idp.fail_next_token(devservice::TokenFailure::not_json); },
       "Failed to parse token response: …", 400, "Failed to parse token response"},
      {"access token a number",
       [](Login& t) { t.idp.fail_next_token(devservice::TokenFailure::number_access); },
       "No access_token in response", 400, "No access token in response"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    browser.rewrite_callback = nullptr;
    row.arrange(*this);
    auto result = attempt(browser.opener());
    const Visit visit = browser.join();
    ASSERT_FALSE(result);
    EXPECT_TRUE(error_matches(result.error(), row.error));
    EXPECT_EQ(visit.status, row.status);
    EXPECT_THAT(visit.body, HasSubstr(row.page));
    EXPECT_TRUE(port_is_free());
  }
  EXPECT_EQ(state->get_token(), std::nullopt);
}

// The web site's forward page decides which path on the listener the browser comes back to:
// the attempt's state, not the path, makes the request its callback.
TEST_F(Login, TheForwardPageChoosesThePath) {
  for (const char* path : {"/", "/callback", "/auth/desktop/done", "/callback/"}) {
    SCOPED_TRACE(path);
    idp.set_forward_path(path);
    auto result = attempt_within(std::chrono::seconds(5));
    ASSERT_TRUE(result) << result.error();
    EXPECT_THAT(result->access_token, StartsWith("at-"));
    const Visit visit = browser.join();
    EXPECT_EQ(visit.urls.back(), server.base() + "/authenticated");
    EXPECT_THAT(visit.urls.at(visit.urls.size() - 2),
                StartsWith("http://127.0.0.1:12649" + std::string(path) + "?"));
    EXPECT_TRUE(port_is_free());
  }
}

TEST_F(Login, SuccessWithoutRefreshTokenMember) {
  idp.fail_next_token(devservice::TokenFailure::no_refresh);
  auto result = attempt(browser.opener());
  ASSERT_TRUE(result) << result.error();
  EXPECT_THAT(result->access_token, StartsWith("at-"));
  EXPECT_EQ(result->refresh_token, std::nullopt);
}

TEST_F(Login, ExchangeWithoutAnswerShowsThePage) {
  // The provider is unreachable for the exchange; the browser still reaches the fake.
  Provider unreachable = provider();
  unreachable.endpoints.identity_provider = "http://127.0.0.1:1";
  browser.rewrite_authorize = [&](std::string url) {
    return replace(std::move(url), "http://127.0.0.1:1", server.base());
  };
  auto result = attempt(browser.opener(), unreachable);
  const Visit visit = browser.join();
  ASSERT_FALSE(result);
  EXPECT_THAT(result.error(), StartsWith("Token exchange failed: "));
  EXPECT_EQ(visit.status, 400);
  EXPECT_THAT(visit.body, HasSubstr("Token exchange request failed"));
}

TEST_F(Login, ExchangeAnswerCutShortCountsByItsStatus) {
  struct Row {
    long status;
    std::string error;  // exact, or a prefix when it ends in "…"
    std::string page;
  };
  const Row rows[] = {
      {400, "Token exchange error: ", "Token exchange returned an error"},
      {200, "Failed to parse token response: …", "Failed to parse token response"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.status);
    CutShortServer cut(row.status);
    Provider p = provider();
    p.endpoints.identity_provider = cut.base();
    // The browser still signs in at the fake provider; only the exchange meets the cut answer.
    browser.rewrite_authorize = [&](std::string url) {
      return replace(std::move(url), cut.base(), server.base());
    };
    auto result = attempt(browser.opener(), p);
    const Visit visit = browser.join();
    ASSERT_FALSE(result);
    EXPECT_TRUE(error_matches(result.error(), row.error));
    EXPECT_EQ(visit.status, 400);
    EXPECT_THAT(visit.body, HasSubstr(row.page));
  }
}

TEST_F(Login, EndsBeforeTheBrowserOpens) {
  bool opened = false;
  const Opener never = [&](const std::string&) -> std::expected<void, std::string> {
    opened = true;
    return {};
  };
  {  // a cancel sent before the bind
    auto [sender, receiver] = runtime::watch_channel<std::monostate>();
    sender.send({});
    auto result = run(perform_login_with_open(std::move(receiver), never, provider()));
    EXPECT_EQ(result, std::unexpected(std::string(kLoginCancelled)));
  }
  {  // the port is taken
    asio::io_context io;
    asio::ip::tcp::acceptor taken(io, {asio::ip::make_address_v4("127.0.0.1"), kCallbackPort});
    auto result = attempt(never);
    EXPECT_EQ(result,
              std::unexpected(std::string("Failed to bind callback listener: Address already in use")));
  }
  EXPECT_FALSE(opened);
  {  // the opener fails: the listener is closed again
    auto result = attempt([](const std::string&) -> std::expected<void, std::string> {
      return std::unexpected("no browser here");
    });
    EXPECT_EQ(result, std::unexpected(std::string("Failed to open browser: no browser here")));
    EXPECT_TRUE(port_is_free());
  }
}

TEST_F(Login, CancelDuringTheWaitClosesTheListener) {
  auto [sender, receiver] = runtime::watch_channel<std::monostate>();
  std::promise<void> opened;
  auto pending = start(perform_login_with_open(
      std::move(receiver),
      [&](const std::string&) -> std::expected<void, std::string> {
        opened.set_value();
        return {};
      },
      provider()));
  opened.get_future().wait();
  EXPECT_FALSE(port_is_free());
  sender.send({});
  EXPECT_EQ(pending.get(), std::unexpected(std::string(kLoginCancelled)));
  EXPECT_TRUE(port_is_free());
}

TEST_F(Login, SecondClickSupersedesTheFirst) {
  std::promise<std::string> first_url;
  auto first = start(
      commands::login_with(*state, deps([&](const std::string& url) -> std::expected<void, std::string> {
        first_url.set_value(url);  // the first tab is never finished
        return {};
      })));
  const std::string url1 = first_url.get_future().get();

  ::testing::internal::CaptureStderr();
  auto second = run(commands::login_with(*state, deps(browser.opener())));
  auto first_result = first.get();
  const std::string log = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(first_result);
  EXPECT_EQ(*first_result, nullptr);
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(*second, nullptr);
  EXPECT_EQ(log, "[auth] login attempt superseded by newer click\n");
  EXPECT_EQ(events(), std::vector<std::string>{"auth-changed"});
  EXPECT_TRUE(state->get_token());
  EXPECT_NE(browser.opened().at(0), url1);
}

// The first tab's sign-in coming back to the second attempt's listener carries the
// wrong state: that tab gets the mismatch page, and the second attempt keeps waiting
// for its own tab, which signs in.
TEST_F(Login, FirstTabsCallbackReachingTheSecondAttemptIsTurnedAway) {
  std::promise<std::string> first_url;
  auto first = start(
      commands::login_with(*state, deps([&](const std::string& url) -> std::expected<void, std::string> {
        first_url.set_value(url);
        return {};
      })));
  const std::string url1 = first_url.get_future().get();
  std::future<Visit> first_tab;
  auto second =
      run(commands::login_with(*state, deps([&](const std::string& url) -> std::expected<void, std::string> {
        first_tab = std::async(std::launch::async, [&, url] {
          Visit visit = browser.visit(url1);
          browser.start(url);
          return visit;
        });
        return {};
      })));
  EXPECT_TRUE(first.get());
  ASSERT_TRUE(second) << second.error();
  const Visit turned_away = first_tab.get();
  EXPECT_EQ(turned_away.status, 400);
  EXPECT_THAT(turned_away.body, HasSubstr("State mismatch — possible CSRF attack"));
  EXPECT_EQ(browser.join().urls.back(), server.base() + "/authenticated");
  EXPECT_TRUE(state->get_token());
  EXPECT_EQ(events(), std::vector<std::string>{"auth-changed"});
}

TEST_F(Login, NewerClickDoesNotWaitForAnOlderExchange) {
  idp.set_token_delay_ms(3000);
  auto first = start(commands::login_with(*state, deps(browser.opener())));
  for (int i = 0; i < 500 && idp.token_request_bodies().empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(idp.token_request_bodies().size(), 1u);  // the first attempt is exchanging its code

  std::promise<void> opened;
  auto second =
      start(commands::login_with(*state, deps([&](const std::string&) -> std::expected<void, std::string> {
        opened.set_value();
        return {};
      })));
  // The second attempt binds and opens its tab while the first exchange is still under way.
  EXPECT_EQ(opened.get_future().wait_for(std::chrono::milliseconds(1500)), std::future_status::ready);
  // The first attempt had its connection already, so it runs to its end and signs in.
  EXPECT_EQ(first.get(), shell::CommandResult(nullptr));
  EXPECT_TRUE(state->get_token());
  EXPECT_EQ(events(), std::vector<std::string>{"auth-changed"});
  // A third click supersedes the second, whose tab never comes back.
  RawClient none;
  none.bytes = [](const std::string&) { return std::string(); };
  none.end = RawClient::End::stay_silent;
  auto third = start(commands::login_with(*state, deps(none.opener())));
  EXPECT_EQ(second.get(), shell::CommandResult(nullptr));
  EXPECT_EQ(run(commands::login_with(*state, deps(browser.opener()))), shell::CommandResult(nullptr));
  EXPECT_EQ(third.get(), shell::CommandResult(nullptr));
}

TEST_F(Login, ManyClicksEndWithOneSignIn) {
  std::vector<std::future<shell::CommandResult>> clicks;
  for (int i = 0; i < 4; ++i)
    clicks.push_back(start(commands::login_with(
        *state, deps([](const std::string&) -> std::expected<void, std::string> { return {}; }))));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  auto last = run(commands::login_with(*state, deps(browser.opener())));
  ASSERT_TRUE(last) << last.error();
  for (auto& c : clicks) EXPECT_EQ(c.get(), shell::CommandResult(nullptr));
  EXPECT_EQ(events(), std::vector<std::string>{"auth-changed"});
}

// Bad input on the loopback listener.
class Callback : public Login {
 protected:
  LoginResult send(RawClient& client) { return attempt(client.opener()); }
  static std::string with_state(const std::string& url, const std::string& query_prefix) {
    return "GET /?" + query_prefix + "state=" + query_value(url, "state") + " HTTP/1.1\r\nHost: x\r\n\r\n";
  }
};

TEST_F(Callback, InvalidUtf8EscapeMakesAnEmptyCode) {
  RawClient client;
  client.bytes = [](const std::string& url) { return with_state(url, "code=%FF&"); };
  auto result = send(client);
  ASSERT_FALSE(result);
  // The empty code is present, so it goes to the exchange, which the provider refuses.
  EXPECT_THAT(result.error(), StartsWith("Token exchange error: "));
  const auto bodies = idp.token_request_bodies();
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_THAT(bodies[0], HasSubstr(R"("code":"",)"));
  EXPECT_THAT(client.answer.get(), StartsWith("HTTP/1.1 400 Bad Request\r\n"));
}

std::string flip_first_letter(std::string text) {
  for (char& c : text)
    if (std::isalpha(static_cast<unsigned char>(c))) {
      c = static_cast<char>(std::islower(static_cast<unsigned char>(c)) ? std::toupper(c) : std::tolower(c));
      break;
    }
  return text;
}

// Connections that do not carry the attempt's state, coming before the real
// callback: each is answered (or dropped) and the attempt goes on waiting, so the
// browser that comes next still signs in.
TEST_F(Callback, StrayConnectionsBeforeTheCallbackAreTurnedAway) {
  struct Row {
    const char* name;
    std::function<std::string(const std::string& state)> bytes;
    RawClient::End end;
    // The status line, empty for no answer at all; none where the answer may be lost
    // to the reset that closing a connection with unread data sends.
    std::optional<std::string> answer;
    std::string page;  // text the answer must contain
  };
  const std::string not_found = "HTTP/1.1 404 Not Found\r\n";
  const std::string bad = "HTTP/1.1 400 Bad Request\r\n";
  const auto fixed = [](std::string bytes) {
    return [bytes = std::move(bytes)](const std::string&) { return bytes; };
  };
  const Row rows[] = {
      {"favicon", fixed("GET /favicon.ico HTTP/1.1\r\nHost: 127.0.0.1:12649\r\n\r\n"),
       RawClient::End::stay_silent, not_found, ""},
      {"another path without a query", fixed("GET /callback HTTP/1.1\r\n\r\n"), RawClient::End::close,
       not_found, ""},
      {"the root path without a query", fixed("GET / HTTP/1.1\r\nHost: x\r\n\r\n"), RawClient::End::close,
       not_found, ""},
      {"a query without the state", fixed("GET /callback?code=C HTTP/1.1\r\n\r\n"), RawClient::End::close,
       bad, "No state parameter in callback"},
      {"provider error without state",
       fixed("GET /?error=access_denied&error_description=%3Cb%3Eevil%3C%2Fb%3E HTTP/1.1\r\n\r\n"),
       RawClient::End::stay_silent, bad, "No state parameter in callback"},
      {"code without state", fixed("GET /?code=C HTTP/1.1\r\n\r\n"), RawClient::End::close, bad,
       "No state parameter in callback"},
      {"state differing in letter case",
       [](const std::string& s) {
         return "GET /?code=C&state=" + flip_first_letter(s) + " HTTP/1.1\r\n\r\n";
       },
       RawClient::End::close, bad, "State mismatch — possible CSRF attack"},
      {"state beyond the 4096 bytes read",
       [](const std::string& s) {
         return "GET /?pad=" + std::string(100 * 1024, 'x') + "&code=C&state=" + s + " HTTP/1.1\r\n\r\n";
       },
       RawClient::End::close, std::nullopt, ""},
      {"not HTTP", fixed(std::string("\x16\x03\x01\x02\x00\x01", 6)), RawClient::End::close, "", ""},
      {"single word", fixed("GET\r\n\r\n"), RawClient::End::close, "", ""},
      {"closed before a byte", fixed(""), RawClient::End::close, "", ""},
      {"reset before a byte", fixed(""), RawClient::End::reset, "", ""},
      {"silent until the read limit", fixed(""), RawClient::End::stay_silent, "", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::future<std::string> stray;
    auto result = attempt([&](const std::string& url) -> std::expected<void, std::string> {
      stray = std::async(std::launch::async, [&, url] {
        std::string answer = raw_exchange({row.bytes(query_value(url, "state"))}, row.end);
        browser.start(url);  // the real tab comes only after the stray connection was dealt with
        return answer;
      });
      return {};
    });
    ASSERT_TRUE(result) << result.error();
    const std::string answer = stray.get();
    if (row.answer && row.answer->empty())
      EXPECT_EQ(answer, "");
    else if (row.answer)
      EXPECT_THAT(answer, StartsWith(*row.answer));
    EXPECT_THAT(answer, HasSubstr(row.page));
    EXPECT_EQ(browser.join().urls.back(), server.base() + "/authenticated");
    EXPECT_TRUE(port_is_free());
  }
}

// Connections that say nothing (a browser's speculative ones, any local process) or send half
// a request are served beside the callback, each with its own bound: the callback that comes
// after them signs in at once, and the listener closes them all when the attempt ends.
TEST_F(Callback, ABusyListenerStillSignsInAtOnce) {
  struct Row {
    const char* name;
    int idle;
    int half_sent;
  };
  const Row rows[] = {
      {"20 idle and 10 half-sent", 20, 10},
      {"more idle than are served at once", static_cast<int>(kMaxCallbackConnections) + 36, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    asio::io_context io;
    std::vector<asio::ip::tcp::socket> held;
    const auto connect = [&] {
      held.emplace_back(io);
      held.back().connect({asio::ip::make_address_v4("127.0.0.1"), kCallbackPort});
    };
    auto result = attempt_within(std::chrono::seconds(1), [&] {
      for (int i = 0; i < row.idle; ++i) connect();
      for (int i = 0; i < row.half_sent; ++i) {
        connect();
        asio::write(held.back(), asio::buffer(std::string("GET /?code=C&sta")));
      }
    });
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(browser.join().urls.back(), server.base() + "/authenticated");
    for (auto& connection : held) {
      timeval tv{5, 0};
      setsockopt(connection.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
      char byte;
      asio::error_code ec;
      connection.read_some(asio::buffer(&byte, 1), ec);
      EXPECT_TRUE(ec == asio::error::eof || ec == asio::error::connection_reset) << ec.message();
    }
    EXPECT_TRUE(port_is_free());
  }
}

// A callback that arrives in two TCP segments is read to the end of its head.
TEST_F(Callback, RequestInTwoSegmentsIsReadWhole) {
  std::future<std::string> answer;
  auto result = attempt([&](const std::string& url) -> std::expected<void, std::string> {
    answer = std::async(std::launch::async, [url] {
      const std::string target = callback_url(url).substr(std::string("http://127.0.0.1:12649").size());
      const std::string head = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:12649\r\n\r\n";
      const std::size_t cut = head.find("&state=") + 3;  // inside the state's name
      return raw_exchange({head.substr(0, cut), head.substr(cut)}, RawClient::End::stay_silent,
                          std::chrono::milliseconds(300));
    });
    return {};
  });
  ASSERT_TRUE(result) << result.error();
  EXPECT_THAT(answer.get(), StartsWith("HTTP/1.1 303 See Other\r\n"));
}

// The provider's error ends the attempt only when it carries the attempt's state.
TEST_F(Callback, ProviderErrorWithTheStateEndsTheAttempt) {
  RawClient client;
  client.bytes = [](const std::string& url) {
    return "GET /?error=access_denied&error_description=%3Cb%3Eno%3C%2Fb%3E&state=" +
           query_value(url, "state") + " HTTP/1.1\r\n\r\n";
  };
  EXPECT_EQ(send(client), std::unexpected(std::string("Login failed: access_denied — <b>no</b>")));
  EXPECT_THAT(client.answer.get(), StartsWith("HTTP/1.1 400 Bad Request\r\n"));
  EXPECT_TRUE(port_is_free());
}

TEST_F(Callback, SilentConnectionDoesNotHoldANewerClick) {
  RawClient silent;
  silent.bytes = [](const std::string&) { return std::string(); };
  silent.end = RawClient::End::stay_silent;
  auto first = start(commands::login_with(*state, deps(silent.opener())));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  auto second = run(commands::login_with(*state, deps(browser.opener())));
  EXPECT_EQ(first.get(), shell::CommandResult(nullptr));
  ASSERT_TRUE(second) << second.error();
  EXPECT_TRUE(state->get_token());
}

}  // namespace
}  // namespace lexorin::auth::testing
