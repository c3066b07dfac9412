/*
 * Looks up the two XDG folders, creates the folders it needs, then writes the script, the desktop
 * entry that runs it and the defaults list, with `id` tying the last two together.
 */
#include "support/default_browser.hpp"

#include <cstdlib>
#include <fstream>

namespace lexorin::testing {

namespace fs = std::filesystem;

namespace {

// With HOME=/tmp/h and XDG_DATA_HOME unset, the data folder is /tmp/h/.local/share; without HOME
// too, it is ./.local/share.
fs::path xdg_dir(const char* variable, const char* under_home) {
  if (const char* dir = std::getenv(variable)) return dir;
  const char* home = std::getenv("HOME");
  return fs::path(home != nullptr ? home : ".") / under_home;
}

}  // namespace

void install_default_browser(const fs::path& dir, const std::string& id, const std::string& open_script) {
  const fs::path data = xdg_dir("XDG_DATA_HOME", ".local/share");
  const fs::path config = xdg_dir("XDG_CONFIG_HOME", ".config");
  fs::create_directories(data / "applications");
  fs::create_directories(config);
  fs::create_directories(dir);
  const fs::path script = dir / "open.sh";
  std::ofstream(script) << open_script;
  // The entry's Exec line starts the script directly, so it needs the execute bit that a newly
  // written file lacks.
  fs::permissions(script, fs::perms::owner_all);
  std::ofstream(data / "applications" / (id + ".desktop"))
      << "[Desktop Entry]\nType=Application\nName=" << id << "\nExec=" << script.string()
      << " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\nNoDisplay=true\n";
  std::ofstream(config / "mimeapps.list") << "[Default Applications]\n"
                                          << "x-scheme-handler/http=" << id << ".desktop\n"
                                          << "x-scheme-handler/https=" << id << ".desktop\n";
}

}  // namespace lexorin::testing
