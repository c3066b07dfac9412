// The running application's own dispatcher, reached from its panel page:
// Sign In clicked in the panel against a service that refuses the action list
// with 401 and the fake identity provider, and every command of the command
// table called once. Run under tests/support/with-desktop --keyring: the
// "browser" installed here and the keychain belong to that run only.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/dispatcher.hpp"
#include "auth/auth_state.hpp"
#include "auth/endpoints.hpp"
#include "commands/command.hpp"
#include "identity.hpp"
#include "road_session.hpp"
#include "server.hpp"
#include "service_api.hpp"
#include "shell/gtk/page_script.hpp"
#include "support/default_browser.hpp"
#include "support/temp_dir.hpp"

namespace lexorin::road {
namespace {

namespace fs = std::filesystem;

::devservice::Identity* g_idp = nullptr;
devservice::ServiceApi* g_service = nullptr;
fs::path g_browser;  // what the recording browser leaves behind

using testing::read_text;

// The session's default browser for http: records each URL it is given and
// follows it like a tab, redirects included, down to the last page.
void install_recording_browser() {
  g_browser = fs::path(std::getenv("HOME")) / "recording-browser";
  const std::string out = g_browser.string();
  testing::install_default_browser(g_browser, "lexorin-road-browser",
                                   "#!/bin/sh\nprintf '%s\\n' \"$1\" >>" + out +
                                       "/opened\nexec timeout 60 curl -sS -L --max-redirs 10 -o " + out +
                                       "/page.html \"$1\" 2>>" + out + "/curl.log\n");
}

// A real pointer click in the middle of the page element `selector`.
void click_in_panel(const std::string& selector) {
  const Json centre = page("const r = document.querySelector(" + Json(selector).dump() +
                           ").getBoundingClientRect();"
                           "return [r.left + r.width / 2, r.top + r.height / 2, window.devicePixelRatio];");
  ASSERT_TRUE(centre.is_array() && centre.size() == 3) << centre.dump();
  const auto origin = panel().outer_position();
  ASSERT_TRUE(origin.has_value());
  const double scale = centre[2].get<double>();
  const int x = origin->x + static_cast<int>(centre[0].get<double>() * scale);
  const int y = origin->y + static_cast<int>(centre[1].get<double>() * scale);
  xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
}

constexpr const char* kSignInButton = "[data-testid='sign-in'] button";

TEST_F(Road, SignInFromThePanelEndsSignedInWithTheFollowUpRun) {
  ASSERT_TRUE(editor().hold("please sign me in", std::pair{7, 17}));
  xdotool("key ctrl+shift+e");
  ASSERT_TRUE(eventually([] { return panel_visible() && panel_focused(); }));
  // The service refused the action list and nobody is signed in: the panel asks for a sign-in.
  ASSERT_TRUE(eventually(
      [] { return page(std::string("return !!document.querySelector(\"") + kSignInButton + "\");") == true; },
      20s))
      << page("return document.body.innerText;");
  const auto refused = g_service->received("/v1/actions");
  ASSERT_FALSE(refused.empty());
  EXPECT_EQ(refused.front().authorization, std::nullopt);
  // Past the opening's 300 ms shield, as a person reading the prompt would be.
  std::this_thread::sleep_for(500ms);

  clear_events();
  ASSERT_NO_FATAL_FAILURE(click_in_panel(kSignInButton));

  // The follow-up run: the action list, fetched again with the new token, replaces the prompt.
  EXPECT_TRUE(eventually(
      [] {
        return page(
                   "const first = document.querySelector('button[data-action-id]');"
                   "return [!!document.querySelector(\"[data-testid='sign-in']\"), first && "
                   "first.dataset.actionId];") == Json::array({false, "upper"});
      },
      30s))
      << page("return document.body.innerText;") << "\nbrowser: " << read_text(g_browser / "curl.log");

  const auto token = app().state<auth::AuthState>().get_token();
  ASSERT_TRUE(token.has_value());
  EXPECT_TRUE(g_idp->access_token_valid(*token));
  EXPECT_EQ(g_idp->authenticated_count(), 1);
  const auto asked = g_service->received("/v1/actions");
  ASSERT_GT(asked.size(), refused.size());
  EXPECT_EQ(asked.back().authorization, "Bearer " + *token);

  // One browser visit, from the authorize URL down to the web site's confirmation page.
  const std::string opened = read_text(g_browser / "opened");
  EXPECT_TRUE(opened.starts_with(app().state<auth::AuthState>().endpoints().authorize_endpoint() + "?"))
      << opened;
  EXPECT_EQ(std::count(opened.begin(), opened.end(), '\n'), 1) << opened;
  EXPECT_TRUE(eventually([] {
    return read_text(g_browser / "page.html").find("You are signed in") != std::string::npos;
  })) << read_text(g_browser / "page.html")
      << read_text(g_browser / "curl.log");

  bool auth_changed = false;
  for (const auto& e : events()) auth_changed |= e["event"] == "auth-changed";
  EXPECT_TRUE(auth_changed) << events().dump();
}

// Each command with the sample arguments kept beside the table. The test service speaks plain
// http, so check_for_updates is refused by the updater before any request.
TEST_F(Road, EveryCommandOfTheTableAnswersThroughTheDispatcher) {
  for (const commands::Command& command : app::command_table()) {
    const std::string name(command.name);
    const Json args = Json::parse(app::command_sample_args(command.name), nullptr, false);
    if (!args.is_object()) {
      ADD_FAILURE() << "no arguments listed for the command \"" << name << "\"";
      continue;
    }
    // The page's own call, answered as it sees it; only that an answer comes is checked.
    const auto reply = shell::evaluate_in_page(
        panel(),
        "return JSON.parse(await window.__LEXORIN__.post(JSON.stringify({cmd: " + Json(name).dump() +
            ", args: " + args.dump() + "})));",
        60s);
    ASSERT_TRUE(reply.has_value()) << name << ": " << reply.error();
    EXPECT_TRUE(reply->is_object() && (reply->contains("ok") || reply->contains("err")))
        << name << ": " << reply->dump();
  }
}

}  // namespace
}  // namespace lexorin::road

int main(int argc, char** argv) {
  const std::string editor =
      lexorin::road::editor_argument(argc, argv, "road-sign-in-and-commands <road-editor>");
  // The default browser and the settings are replaced for the private desktop's run only.
  lexorin::road::require_private_desktop("tests/support/with-desktop --keyring");
  lexorin::road::install_recording_browser();

  // The identity provider and the service on one server, living as long as the process.
  auto* server = new ::devservice::Server();
  auto* idp = new ::devservice::Identity(::devservice::IdentityOptions{});
  idp->install(server->http(), server->base());
  auto* service = new lexorin::devservice::ServiceApi();
  service->install(server->http());
  // Without a token the provider issued, every call is refused with 401.
  service->require_token_where([idp](const std::string& token) { return idp->access_token_valid(token); });
  server->start();
  lexorin::road::g_idp = idp;
  lexorin::road::g_service = service;
  lexorin::road::save_api_host(server->base());

  lexorin::auth::Endpoints endpoints = lexorin::auth::compiled_endpoints();
  endpoints.identity_provider = server->base();
  endpoints.web_site = server->base();
  lexorin::road::run_tests(editor, std::move(endpoints));
}
