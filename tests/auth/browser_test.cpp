// One sign-in end to end with headless Chromium as the desktop's default
// browser, reached through the system opener.
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "commands/sign_in.hpp"
#include "fixture.hpp"
#include "support/default_browser.hpp"
#include "support/temp_dir.hpp"

namespace lexorin::auth::testing {
namespace {

namespace fs = std::filesystem;

using lexorin::testing::read_text;

// Makes a headless Chromium the default handler of http URLs in this
// private desktop session (with-desktop gives each run its own XDG folders).
fs::path install_headless_browser(const fs::path& home) {
  const fs::path out = home / "browser";
  fs::create_directories(out / "profile");
  lexorin::testing::install_default_browser(
      out, "lexorin-test-browser",
      std::string("#!/bin/sh\nexec timeout 60 ") + LEXORIN_CHROMIUM +
          " --headless --no-sandbox --disable-gpu --disable-quic --no-first-run"
          " --disable-background-networking --disable-component-update --disable-sync"
          " --disable-dev-shm-usage --user-data-dir=" +
          (out / "profile").string() + " --dump-dom \"$1\" >" + (out / "dom.html").string() + " 2>" +
          (out / "chromium.log").string() + "\n");
  return out;
}

class Browser : public AuthFixture {};

TEST_F(Browser, HeadlessChromiumSignsIn) {
  const char* home = std::getenv("HOME");
  ASSERT_NE(home, nullptr);
  ASSERT_EQ(std::getenv("LEXORIN_IN_DESKTOP") ? std::string(std::getenv("LEXORIN_IN_DESKTOP")) : "", "1")
      << "run under with-desktop: this test changes the default browser of the session";
  const fs::path out = install_headless_browser(home);

  auto result =
      run(commands::login_with(*state, commands::LoginDeps{provider(), system_opener(), emitter()}));
  ASSERT_TRUE(result) << result.error() << "\n" << read_text(out / "chromium.log");
  EXPECT_EQ(*result, nullptr);
  EXPECT_EQ(events(), std::vector<std::string>{"auth-changed"});
  EXPECT_TRUE(state->get_token());
  EXPECT_EQ(keychain_item(), state->get_refresh_token().value_or("?"));

  // The tab follows the 303 to the confirmation page and shows it.
  std::string dom;
  for (int i = 0; i < 300; ++i) {
    dom = read_text(out / "dom.html");
    if (dom.find("You are signed in") != std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_NE(dom.find("You are signed in"), std::string::npos) << dom << read_text(out / "chromium.log");
  EXPECT_EQ(idp.authenticated_count(), 1);
}

}  // namespace
}  // namespace lexorin::auth::testing
