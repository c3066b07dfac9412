// A program of the test's own as the desktop's default browser.
#pragma once

#include <filesystem>
#include <string>

namespace lexorin::testing {

// Makes the shell script `open_script` (it is given the address as "$1") the default browser for http
// and https addresses, where GIO looks: the script as `dir`/open.sh, a desktop entry `id`.desktop in
// $XDG_DATA_HOME/applications, and $XDG_CONFIG_HOME/mimeapps.list naming it. Only for a private
// desktop's session (tests/support/with-desktop): it replaces the session's own choice.
void install_default_browser(const std::filesystem::path& dir, const std::string& id,
                             const std::string& open_script);

}  // namespace lexorin::testing
