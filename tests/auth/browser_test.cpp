// One sign-in end to end with headless Chromium as the desktop's default
// browser, reached through the system opener.
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "commands/sign_in.hpp"
#include "fixture.hpp"

namespace lexorin::auth::testing {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Makes a headless Chromium the default handler of http URLs in this
// private desktop session (with-desktop gives each run its own XDG folders).
fs::path install_headless_browser(const fs::path& home) {
  const fs::path data =
      std::getenv("XDG_DATA_HOME") ? fs::path(std::getenv("XDG_DATA_HOME")) : home / ".local/share";
  const fs::path config =
      std::getenv("XDG_CONFIG_HOME") ? fs::path(std::getenv("XDG_CONFIG_HOME")) : home / ".config";
  const fs::path out = home / "browser";
  fs::create_directories(data / "applications");
  fs::create_directories(config);
  fs::create_directories(out / "profile");
  const fs::path script = out / "open.sh";
  std::ofstream(script) << "#!/bin/sh\n"
                        << "exec timeout 60 " << LEXORIN_CHROMIUM
                        << " --headless --no-sandbox --disable-gpu --disable-quic --no-first-run"
                           " --disable-background-networking --disable-component-update --disable-sync"
                           " --disable-dev-shm-usage --user-data-dir="
                        << (out / "profile").string() << " --dump-dom \"$1\" >" << (out / "dom.html").string()
                        << " 2>" << (out / "chromium.log").string() << "\n";
  fs::permissions(script, fs::perms::owner_all);
  std::ofstream(data / "applications/lexorin-test-browser.desktop")
      << "[Desktop Entry]\nType=Application\nName=Test browser\nExec=" << script.string()
      << " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\nNoDisplay=true\n";
  std::ofstream(config / "mimeapps.list") << "[Default Applications]\n"
                                          << "x-scheme-handler/http=lexorin-test-browser.desktop\n"
                                          << "x-scheme-handler/https=lexorin-test-browser.desktop\n";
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
  ASSERT_TRUE(result) << result.error() << "\n" << read_file(out / "chromium.log");
  EXPECT_EQ(*result, nullptr);
  EXPECT_EQ(events(), std::vector<std::string>{"auth-changed"});
  EXPECT_TRUE(state->get_token());
  EXPECT_EQ(keychain_item(), state->get_refresh_token().value_or("?"));

  // The tab follows the 303 to the confirmation page and shows it.
  std::string dom;
  for (int i = 0; i < 300; ++i) {
    dom = read_file(out / "dom.html");
    if (dom.find("You are signed in") != std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_NE(dom.find("You are signed in"), std::string::npos) << dom << read_file(out / "chromium.log");
  EXPECT_EQ(idp.authenticated_count(), 1);
}

}  // namespace
}  // namespace lexorin::auth::testing
